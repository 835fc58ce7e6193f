// Measures how long the wizard's window takes to answer while it works: every 20 ms it sends the
// window WM_NULL (waiting up to 5 s; a hung window is waited for, not skipped) and records the
// time to the answer, until the window is gone or the time limit has passed.
//   responsiveness_probe [--pid ID] [--wait-ms N] [--limit-ms N] [--samples FILE] [--during-run 1]
//     --pid       only a window of this Windows process id
//     --wait-ms   how long to wait for the window to appear (default 60000)
//     --limit-ms  how long to probe at most (default 600000)
//     --samples   write every sample (milliseconds since the first, answer time) to FILE
//     --during-run  only while the progress page is shown (its "Прервать" button visible): the
//                 run, without the start-up and the pages before it
// Prints: count=<samples> timeouts=<n, counted in with their 5 s> max_ms=<..> p99_ms=<..> median_ms=<..> over_100ms=<n>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_common_win.h"

namespace {

constexpr DWORD kIntervalMs = 20;
constexpr UINT kAnswerTimeoutMs = 5000;

struct Options {
    DWORD processId = 0;
    DWORD waitMs = 60000;
    double limitMs = 600000;
    std::string samplesPath;
    bool duringRun = false;
};

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--pid") options.processId = static_cast<DWORD>(std::stoul(value));
        else if (name == "--wait-ms") options.waitMs = static_cast<DWORD>(std::stoul(value));
        else if (name == "--limit-ms") options.limitMs = std::stod(value);
        else if (name == "--samples") options.samplesPath = value;
        else if (name == "--during-run") options.duringRun = value != "0";
        else throw std::invalid_argument("unknown option " + name);
    }
    if (args.size() % 2) throw std::invalid_argument("option without a value: " + args.back());
    return options;
}

}  // namespace

int main() {
    Options options;
    try {
        options = ParseOptions(bench::Arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "responsiveness_probe: %s\n", error.what());
        return 2;
    }
    const HWND window = bench::WaitForWizardWindow(options.processId, options.waitMs, 5);
    if (!window) {
        std::fprintf(stderr, "responsiveness_probe: no window titled \"%s\"\n", std::string(texts::kAppTitle).c_str());
        return 1;
    }

    // The progress page's button, found on its hidden page; its visibility is asked of the Wine
    // server, not of the wizard's thread.
    HWND runButton = nullptr;
    if (options.duringRun) {
        for (int i = 0; i < 500 && !runButton && IsWindow(window); ++i) {
            runButton = bench::ControlShowing(window, texts::kButtonAbortRun, false);
            if (!runButton) Sleep(10);
        }
        while (runButton && IsWindow(window) && !IsWindowVisible(runButton)) Sleep(2);
        if (!runButton) {
            std::fprintf(stderr, "responsiveness_probe: no progress page\n");
            return 1;
        }
    }
    const auto probing = [&] { return IsWindow(window) && (!runButton || IsWindowVisible(runButton)); };

    std::vector<double> answers;
    std::vector<double> sentAt;
    long timeouts = 0;
    const bench::Stopwatch total;
    while (probing() && total.ElapsedMs() < options.limitMs) {
        const double sent = total.ElapsedMs();
        DWORD_PTR result = 0;
        const bench::Stopwatch answer;
        const LRESULT ok = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &result);
        const double took = answer.ElapsedMs();
        // A window that went away meanwhile gave no answer; one still there timed out, and its
        // wait counts as an answer time of at least 5 s.
        if (ok || probing()) {
            answers.push_back(took);
            sentAt.push_back(sent);
            if (!ok) ++timeouts;
        }
        Sleep(kIntervalMs);
    }

    long over100 = 0;
    double longest = 0;
    for (double a : answers) {
        if (a > 100) ++over100;
        if (a > longest) longest = a;
    }
    std::printf("count=%zu timeouts=%ld max_ms=%.1f p99_ms=%.1f median_ms=%.1f over_100ms=%ld probed_ms=%.0f\n",
                answers.size(), timeouts, longest, bench::Percentile(answers, 0.99), bench::Median(answers), over100,
                total.ElapsedMs());
    if (!options.samplesPath.empty()) {
        if (FILE* file = _wfopen(Widen(options.samplesPath).c_str(), L"w")) {
            for (std::size_t i = 0; i < answers.size(); ++i) std::fprintf(file, "%.1f\t%.2f\n", sentAt[i], answers[i]);
            std::fclose(file);
        }
    }
    return answers.empty() ? 1 : 0;
}
