#include <iconv.h>
#include <locale.h>

#include <mutex>

#include "common/utf8.h"
#include "common/windows1252.h"

namespace qifimport::cp1252 {

namespace {

// glibc takes its transliteration rules from the locale; C.UTF-8 carries
// the rules that spell Ł as L, whatever locale the program runs under.
locale_t TransliterationLocale() {
    static locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr) ? l : duplocale(LC_GLOBAL_LOCALE);
    }();
    return locale;
}

}  // namespace

std::string Transliterate(char32_t codePoint) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);

    std::string in;
    utf8::Append(in, codePoint);
    const locale_t previous = uselocale(TransliterationLocale());
    iconv_t cd = iconv_open("WINDOWS-1252//TRANSLIT", "UTF-8");
    std::string result;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        char outBuffer[32];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = outBuffer;
        std::size_t outLeft = sizeof outBuffer;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            inLeft == 0) {
            const std::string bytes(outBuffer, static_cast<std::size_t>(outPtr - outBuffer));
            // glibc answers "?" itself where it knows no spelling.
            if (bytes != "?") {
                result = DecodeToUtf8(bytes);
            }
        }
        iconv_close(cd);
    }
    uselocale(previous);
    return result;
}

}  // namespace qifimport::cp1252
