#include "ui/lang_fonts.h"

#include "core/messages.h"

namespace fennick {
namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QStringList QtFamiliesFor(std::string_view fontName) {
    // The names are the ones the message table gives; each is followed by
    // installed families that carry the same script.
    struct Substitute {
        std::string_view name;
        QStringList families;
    };
    static const Substitute kSubstitutes[] = {
        {"Courier", {"Courier", "Courier New", "Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono"}},
        {"굴림", {"Gulim", "Noto Sans CJK KR", "Noto Sans KR"}},
        {"ＭＳ Ｐゴシック", {"MS PGothic", "Noto Sans CJK JP", "Noto Sans JP"}},
    };
    for (const auto& s : kSubstitutes)
        if (s.name == fontName) return s.families;
    return {ToQ(fontName)};
}

QFont LangLogFont() {
    QFont font;
    font.setFamilies(QtFamiliesFor(GetLangFontName()));
    if (GetLangNo() == 0) font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(GetLangFontSize());
    return font;
}

QFont LangCaptionFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(GetLangFontSize());
    // The charset picks the script: Hangul or the Japanese forms of the unified
    // Han characters come right after the widget's own family. The fallbacks of
    // an earlier language go first, so a switch never keeps the other script.
    const QStringList korean = QtFamiliesFor("굴림");
    const QStringList japanese = QtFamiliesFor("ＭＳ Ｐゴシック");
    QStringList families = base.families();
    if (families.isEmpty()) families << base.family();
    families.removeIf([&](const QString& f) { return korean.contains(f) || japanese.contains(f); });
    if (families.isEmpty()) families << QFont().family();
    switch (GetLangCharset()) {
        case 129:
            families << korean;
            break;
        case 128:
            families << japanese;
            break;
        default:
            break;
    }
    font.setFamilies(families);
    return font;
}

}  // namespace fennick
