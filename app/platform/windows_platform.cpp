// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the system's own association lookup, short paths, process start
// and HTML Help (windows_shell.h), and the topmost window. Compiled only
// there.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>
#include <QWidget>

#include "app/platform/qt_services.h"
#include "app/platform/windows_shell.h"

namespace qifimport {

namespace {

std::filesystem::path NativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

class WindowsPlatform final : public QtPlatformBase {
  public:
    // Never activates the window: called when it becomes active, an
    // activation from here would start another round (under Wine the
    // dialog froze for good once a box over it was answered with a key).
    // A window on top already is left alone.
    void MakeWindowTopmost(QWidget& window) override {
        const auto handle = reinterpret_cast<HWND>(window.winId());
        if ((GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
            return;
        }
        SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The program, and the whole command Windows runs to open such a file,
    // which StartProgram starts for that program: the product may need a
    // switch of its own before the file.
    QString AssociatedExecutable(const QString& extension) override {
        const std::wstring dotted = L"." + extension.toStdWString();
        associated_ = windows::AssociatedExecutable(dotted);
        command_ = associated_.empty() ? std::wstring() : windows::AssociatedCommand(dotted);
        return QString::fromStdWString(associated_.wstring());
    }

    QString ShortPath(const QString& path) override {
        return QString::fromStdWString(windows::ShortPath(NativePath(path)).wstring());
    }

    bool StartProgram(const QString& executable, const QString& argument) override {
        const std::filesystem::path program = NativePath(executable);
        if (!command_.empty() && program == associated_) {
            return windows::StartCommand(command_, argument.toStdWString(), associated_);
        }
        return windows::StartProgram(program, argument.toStdWString());
    }

    void ShowHelp(QWidget* owner, const QString& reference) override {
        windows::ShowHelpTopic(owner != nullptr ? static_cast<std::uintptr_t>(owner->winId()) : 0,
                               reference.toStdWString());
    }

  private:
    // What AssociatedExecutable found last.
    std::filesystem::path associated_;
    std::wstring command_;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() {
    return std::make_unique<WindowsPlatform>();
}

}  // namespace qifimport
