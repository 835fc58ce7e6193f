// What the dtpack tests share: a fresh folder per test, files written and read whole, and the
// commands run in-process with their exit status and both outputs.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dtpack/cli.h"

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(dir)) names.push_back(item.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first column of a listing: the stored paths, in table order.
inline std::vector<std::string> StoredPaths(const std::string& listing) {
    std::vector<std::string> paths;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) paths.push_back(line.substr(0, line.find('\t')));
    return paths;
}

struct Outcome {
    int Status;
    std::string Out, Err;
};

class Dtpack : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dtpack_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    std::string P(const std::string& name) const { return Path(name).string(); }

    Outcome Dt(const std::vector<std::string>& args, const dtpack::ProgressOutput& progress = {}) {
        std::ostringstream out, err;
        const int status = dtpack::RunDtpack(args, out, err, progress);
        return {status, out.str(), err.str()};
    }

    // Runs a shell command in the test's folder; its output and error output together.
    Outcome Shell(const std::string& command) {
        const std::string line = "cd '" + dir_.string() + "' && { " + command + "; } >'" + P("shell.log") + "' 2>&1";
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(Path("shell.log")), ""};
    }
    // A test that needs a standard tool fails, saying so, where it is missing.
    static void RequireTool(const std::string& name) {
        const std::string probe = "command -v '" + name + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(probe.c_str()), 0) << "this test needs " << name << ", which is not installed";
    }

    fs::path dir_;
};

