// The window as the engine sees it, played from a script: records what the engine shows and
// answers its questions as the test says.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/extract_host.h"
#include "global/dialog_buttons.h"

class TScriptedHost : public IRunHost {
public:
    // What the user would see.
    std::vector<std::string> Captions;
    std::vector<std::int32_t> PositionCalls;  // every position asked for, taken or not
    std::int32_t GaugeMaximum = 100;          // the gauge starts hidden at 0 of 100
    std::int32_t GaugePosition = 0;
    bool GaugeVisible = false;
    struct TQuestion {
        std::string Text;
        unsigned Buttons;
    };
    std::vector<TQuestion> Questions;
    std::vector<std::pair<std::string, std::string>> ErrorBoxes;  // caption, text

    // The script.
    std::deque<int> Answers;          // taken in order; then DefaultAnswer
    int DefaultAnswer = mrIgnore;
    std::function<void()> OnAsk;      // runs before the answer is given
    std::function<void(int call)> OnProcessMessages;  // call counts from 1
    std::function<void(const std::string&)> OnCaption;
    std::function<void(std::int32_t maximum)> OnGaugeMaximum;  // the first call after the run sized the gauge
    int PausedReadsLeft = 0;          // Paused reads true this many times
    bool AbortedFlag = false;
    std::string InstallPath;

    int ProcessCalls = 0;
    int PausedReads = 0;
    int ProcessCallsAtFirstPausedRead = -1;

    void SetFileNameCaption(const std::string& caption) override {
        Captions.push_back(caption);
        if (OnCaption) OnCaption(caption);
    }
    void SetGaugePosition(std::int32_t position) override {
        PositionCalls.push_back(position);
        if (position >= 0 && position <= GaugeMaximum) GaugePosition = position;
    }
    void ProcessMessages() override {
        ++ProcessCalls;
        if (OnProcessMessages) OnProcessMessages(ProcessCalls);
    }
    bool Paused() const override {
        auto& self = const_cast<TScriptedHost&>(*this);
        if (self.PausedReads++ == 0) self.ProcessCallsAtFirstPausedRead = ProcessCalls;
        if (PausedReadsLeft == 0) return false;
        --self.PausedReadsLeft;
        return true;
    }
    int AskUser(const std::string& text, unsigned buttons) override {
        Questions.push_back({text, buttons});
        if (OnAsk) OnAsk();
        if (Answers.empty()) return DefaultAnswer;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::string InstallPathText() const override { return InstallPath; }
    void SetGaugeMaximum(std::int32_t maximum) override {
        if (maximum > 0) GaugeMaximum = maximum;
        if (OnGaugeMaximum) OnGaugeMaximum(maximum);
    }
    void ShowGauge() override { GaugeVisible = true; }
    bool Aborted() const override { return AbortedFlag; }
    void ShowError(const std::string& caption, const std::string& text) override {
        ErrorBoxes.emplace_back(caption, text);
    }
};
