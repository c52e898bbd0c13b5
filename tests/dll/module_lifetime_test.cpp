// Unloading VORTANE.dll while its threads run, and ending the process
// then: each state runs in a child process of its own
// (module_lifetime_child), several times, and every run must end cleanly:
// no crash (the image unmapped under a running thread) and no hang (a
// watchdog ends a run that does not finish).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "module_lifetime_child.h"

namespace vortane::testing {
namespace {

constexpr int kRunsPerState = 10;
constexpr DWORD kWatchdogMs = 20000;  // a run takes about a second

enum class RunEnd { Clean, Failed, Hung, Crashed };

struct RunCounts {
  int clean = 0;
  int failed = 0;
  int hung = 0;
  int crashed = 0;
  DWORD lastCode = 0;  // exit code of the last run that was not clean
};

std::string childPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own(path, length);
  return own.substr(0, own.find_last_of("\\/") + 1) + "module_lifetime_child.exe";
}

bool isChildFailure(DWORD code) {
  for (ChildFailure failure : {ChildFailure::Usage, ChildFailure::Load, ChildFailure::Setup, ChildFailure::Reuse,
                               ChildFailure::Release}) {
    if (code == static_cast<DWORD>(failure)) return true;
  }
  return false;
}

// Runs the child once in `state`; a run past the watchdog is ended.
RunEnd runChild(const std::string& state, DWORD& exitCode) {
  std::string commandLine = childPath();
  commandLine.insert(0, 1, '"').append("\" ").append(state);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << commandLine << ", error " << GetLastError();
    exitCode = 0;
    return RunEnd::Failed;
  }
  CloseHandle(process.hThread);
  RunEnd end = RunEnd::Hung;
  exitCode = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, kWatchdogMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exitCode);
    end = exitCode == 0 ? RunEnd::Clean : isChildFailure(exitCode) ? RunEnd::Failed : RunEnd::Crashed;
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kWatchdogMs);
  }
  CloseHandle(process.hProcess);
  return end;
}

class ModuleLifetime : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleLifetime, UnloadingAndLoadingAgainEndsCleanlyEveryRun) {
  const std::string state = GetParam();
  RunCounts counts;
  for (int run = 0; run < kRunsPerState; ++run) {
    DWORD code = 0;
    switch (runChild(state, code)) {
      case RunEnd::Clean: ++counts.clean; continue;
      case RunEnd::Failed: ++counts.failed; break;
      case RunEnd::Hung: ++counts.hung; break;
      case RunEnd::Crashed: ++counts.crashed; break;
    }
    counts.lastCode = code;
  }
  std::printf("%s: %d runs, %d clean, %d failed, %d hung, %d crashed (last exit code 0x%lx)\n", state.c_str(),
              kRunsPerState, counts.clean, counts.failed, counts.hung, counts.crashed, counts.lastCode);
  EXPECT_EQ(counts.crashed, 0);
  EXPECT_EQ(counts.hung, 0);
  EXPECT_EQ(counts.failed, 0);
}

INSTANTIATE_TEST_SUITE_P(States, ModuleLifetime, ::testing::Values("idle", "grabbing", "released", "exiting"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace vortane::testing
