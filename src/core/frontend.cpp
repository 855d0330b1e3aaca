#include "core/frontend.h"

#include <atomic>

#include "core/log.h"

namespace fennick {
namespace {

class QuietFrontend final : public Frontend {
public:
    void AppendLog(std::string_view, LogStyle) override {}
    void ReplaceLastLog(std::string_view) override {}
    void RemoveLastLog() override {}
    bool TraceVisible() const override { return false; }
    void AppendTrace(std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void ShowMessage(std::string_view, std::string_view, BoxIcon) override {}
    void SetProgress(int) override {}
    void SetStatusText(int, std::string_view) override {}
    void EnableMenus() override {}
};

QuietFrontend quiet;
std::atomic<Frontend*> current{&quiet};

}  // namespace

Frontend& Ui() { return *current.load(); }
void SetFrontend(Frontend* frontend) {
    current.store(frontend ? frontend : &quiet);
    ResetLogLineCount();
}

}  // namespace fennick
