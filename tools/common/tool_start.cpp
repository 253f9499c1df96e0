// tool_start.cpp -- how rtshot and rtbench start
#include "common/tool_start.h"

#include <cstdio>

#include "messages/messages.h"
#include "shell/shell.h"
#include "common/interrupt_cleanup.h"
#include "common/output_file.h"

// The steps of a tool's start report their own failures and hand back an exit status instead of
// ending the process; false tells the caller to stop with that status.
int reportToolFailure(const char* tool, const std::string& problem)
{
    std::fprintf(stderr, "%s\n", messageWith(Message::toolFailure, {tool, problem}).c_str());
    return toolExitFailure;
}

bool openToolDescriptors(const char* tool, int& exitStatus)
{
    if (openClosedStandardDescriptors())
        return true;
    exitStatus = reportToolFailure(tool, messageText(Message::standardDescriptorsClosed));
    return false;
}

bool answerOrWatchSignals(const char* tool, bool help, bool version, std::string (*helpText)(),
                          int& exitStatus)
{
    if (!help && !version) {
        startInterruptCleanup();
        return true;
    }
    std::string text = help ? helpText() : programVersionText({tool, ""});
    std::fputs(text.c_str(), stdout);
    std::string error;
    // The result of fputs goes unchecked because the flush reports a failed write: --help sent to
    // a full disk gives status 2, not 0.
    exitStatus = flushStandardOutput(error) ? toolExitOk : reportToolFailure(tool, error);
    return false;
}
