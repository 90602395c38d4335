// Windows: the system's own association lookup, short paths, process start
// and HTML Help. Compiled only there.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <shlwapi.h>
#include <windows.h>

#include <QDir>
#include <QWidget>

#include <string>
#include <vector>

#include "app/platform/qt_services.h"

namespace qifimport {

namespace {

class WindowsPlatform final : public QtPlatformBase {
  public:
    void MakeWindowTopmost(QWidget& window) override {
        SetWindowPos(reinterpret_cast<HWND>(window.winId()), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE);
    }

    QString AssociatedExecutable(const QString& extension) override {
        const std::wstring dotted = L"." + extension.toStdWString();
        DWORD size = 0;
        if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, dotted.c_str(),
                              L"open", nullptr, &size) != S_FALSE ||
            size == 0) {
            return {};
        }
        std::wstring buffer(size, L'\0');
        if (FAILED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, dotted.c_str(),
                                     L"open", buffer.data(), &size))) {
            return {};
        }
        buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
        return QString::fromStdWString(buffer);
    }

    QString ShortPath(const QString& path) override {
        const std::wstring longPath = QDir::toNativeSeparators(path).toStdWString();
        const DWORD needed = GetShortPathNameW(longPath.c_str(), nullptr, 0);
        if (needed == 0) {
            return {};
        }
        std::wstring buffer(needed, L'\0');
        const DWORD written = GetShortPathNameW(longPath.c_str(), buffer.data(), needed);
        if (written == 0 || written >= needed) {
            return {};
        }
        buffer.resize(written);
        return QString::fromStdWString(buffer);
    }

    bool StartProgram(const QString& executable, const QString& argument) override {
        // The executable is quoted: unquoted, a path with blanks could start
        // another program. The argument is a short path; it is quoted too
        // where the volume keeps no short names and blanks remain.
        std::wstring command = L"\"" + QDir::toNativeSeparators(executable).toStdWString() + L"\" ";
        const std::wstring arg = argument.toStdWString();
        command += arg.find(L' ') == std::wstring::npos ? arg : L"\"" + arg + L"\"";
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            return false;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    void ShowHelp(QWidget* owner, const QString& reference) override {
        using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
        static const HMODULE module = LoadLibraryW(L"hhctrl.ocx");
        if (module == nullptr) {
            return;
        }
        const auto htmlHelp =
            reinterpret_cast<HtmlHelpFunction>(GetProcAddress(module, "HtmlHelpW"));
        if (htmlHelp == nullptr) {
            return;
        }
        const std::wstring target = reference.toStdWString();
        constexpr UINT kDisplayTopic = 0;
        htmlHelp(owner != nullptr ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
                 target.c_str(), kDisplayTopic, 0);
    }
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() {
    return std::make_unique<WindowsPlatform>();
}

}  // namespace qifimport
