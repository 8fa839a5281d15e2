/*
 * Holds the recognition languages as a constant table of raw C strings and turns it, on first use,
 * into a cached list of QString rows; languageChoices builds the drop-down from that list. The
 * first row must be the auto entry: languageChoices takes it as-is with its English name only,
 * then lifts the row matching the system code to second place with a star, and lists the remaining
 * rows after it in table order. Labels join the English and native names.
 */
#include "language_table.h"

#include <algorithm>

namespace {

// Plain const char pointers let the table be constexpr; codes are read as Latin-1 and both names
// as UTF-8.
struct Row {
    const char *code;
    const char *english;
    const char *native;
};

// clang-format off
constexpr Row rows[] = {
    {"auto", "Auto-detect", ""},
    {"af", "Afrikaans", "Afrikaans"},
    {"sq", "Albanian", "Shqip"},
    {"am", "Amharic", "አማርኛ"},
    {"ar", "Arabic", "العربية"},
    {"hy", "Armenian", "Հայերեն"},
    {"as", "Assamese", "অসমীয়া"},
    {"az", "Azerbaijani", "Azərbaycan"},
    {"ba", "Bashkir", "Башҡорт"},
    {"eu", "Basque", "Euskara"},
    {"be", "Belarusian", "Беларуская"},
    {"bn", "Bengali", "বাংলা"},
    {"bs", "Bosnian", "Bosanski"},
    {"br", "Breton", "Brezhoneg"},
    {"bg", "Bulgarian", "Български"},
    {"my", "Burmese", "မြန်မာ"},
    {"yue", "Cantonese", "粵語"},
    {"ca", "Catalan", "Català"},
    {"zh", "Chinese", "中文"},
    {"hr", "Croatian", "Hrvatski"},
    {"cs", "Czech", "Čeština"},
    {"da", "Danish", "Dansk"},
    {"nl", "Dutch", "Nederlands"},
    {"en", "English", "English"},
    {"et", "Estonian", "Eesti"},
    {"fo", "Faroese", "Føroyskt"},
    {"fi", "Finnish", "Suomi"},
    {"fr", "French", "Français"},
    {"gl", "Galician", "Galego"},
    {"ka", "Georgian", "ქართული"},
    {"de", "German", "Deutsch"},
    {"el", "Greek", "Ελληνικά"},
    {"gu", "Gujarati", "ગુજરાતી"},
    {"ht", "Haitian Creole", "Kreyòl ayisyen"},
    {"ha", "Hausa", "Hausa"},
    {"haw", "Hawaiian", "ʻŌlelo Hawaiʻi"},
    {"he", "Hebrew", "עברית"},
    {"hi", "Hindi", "हिन्दी"},
    {"hu", "Hungarian", "Magyar"},
    {"is", "Icelandic", "Íslenska"},
    {"id", "Indonesian", "Bahasa Indonesia"},
    {"it", "Italian", "Italiano"},
    {"ja", "Japanese", "日本語"},
    {"jw", "Javanese", "Basa Jawa"},
    {"kn", "Kannada", "ಕನ್ನಡ"},
    {"kk", "Kazakh", "Қазақ тілі"},
    {"km", "Khmer", "ខ្មែរ"},
    {"ko", "Korean", "한국어"},
    {"la", "Latin", "Latina"},
    {"lv", "Latvian", "Latviešu"},
    {"ln", "Lingala", "Lingála"},
    {"lt", "Lithuanian", "Lietuvių"},
    {"lo", "Lao", "ລາວ"},
    {"lb", "Luxembourgish", "Lëtzebuergesch"},
    {"mk", "Macedonian", "Македонски"},
    {"mg", "Malagasy", "Malagasy"},
    {"ms", "Malay", "Bahasa Melayu"},
    {"ml", "Malayalam", "മലയാളം"},
    {"mt", "Maltese", "Malti"},
    {"mi", "Maori", "Te Reo Māori"},
    {"mr", "Marathi", "मराठी"},
    {"mn", "Mongolian", "Монгол"},
    {"ne", "Nepali", "नेपाली"},
    {"no", "Norwegian", "Norsk"},
    {"nn", "Nynorsk", "Nynorsk"},
    {"oc", "Occitan", "Occitan"},
    {"ps", "Pashto", "پښتو"},
    {"fa", "Persian", "فارسی"},
    {"pl", "Polish", "Polski"},
    {"pt", "Portuguese", "Português"},
    {"pa", "Punjabi", "ਪੰਜਾਬੀ"},
    {"ro", "Romanian", "Română"},
    {"ru", "Russian", "Русский"},
    {"sa", "Sanskrit", "संस्कृतम्"},
    {"sr", "Serbian", "Српски"},
    {"sn", "Shona", "ChiShona"},
    {"sd", "Sindhi", "سنڌي"},
    {"si", "Sinhala", "සිංහල"},
    {"sk", "Slovak", "Slovenčina"},
    {"sl", "Slovenian", "Slovenščina"},
    {"so", "Somali", "Soomaali"},
    {"es", "Spanish", "Español"},
    {"su", "Sundanese", "Basa Sunda"},
    {"sw", "Swahili", "Kiswahili"},
    {"sv", "Swedish", "Svenska"},
    {"tl", "Tagalog", "Tagalog"},
    {"tg", "Tajik", "Тоҷикӣ"},
    {"ta", "Tamil", "தமிழ்"},
    {"tt", "Tatar", "Татар"},
    {"te", "Telugu", "తెలుగు"},
    {"th", "Thai", "ไทย"},
    {"bo", "Tibetan", "བོད་ཡིག"},
    {"tr", "Turkish", "Türkçe"},
    {"tk", "Turkmen", "Türkmençe"},
    {"uk", "Ukrainian", "Українська"},
    {"ur", "Urdu", "اردو"},
    {"uz", "Uzbek", "Oʻzbekcha"},
    {"vi", "Vietnamese", "Tiếng Việt"},
    {"cy", "Welsh", "Cymraeg"},
    {"yi", "Yiddish", "ייִדיש"},
    {"yo", "Yoruba", "Yorùbá"},
};
// clang-format on

QString labelOf(const LanguageRow &row)
{
    // A row without a native name, here only auto, shows its English name alone; otherwise e.g.
    // "German (Deutsch)".
    return row.nativeName.isEmpty() ? row.englishName
                                    : QStringLiteral("%1 (%2)").arg(row.englishName, row.nativeName);
}

} // namespace

const QList<LanguageRow> &languageTable()
{
    // Built once by an immediately invoked lambda; a function-local static is initialised once
    // even with concurrent first callers, and the returned reference stays valid for the program's
    // life.
    static const QList<LanguageRow> table = [] {
        QList<LanguageRow> list;
        for (const Row &row : rows)
            list.append({QString::fromLatin1(row.code), QString::fromUtf8(row.english),
                         QString::fromUtf8(row.native)});
        return list;
    }();
    return table;
}

QList<LanguageChoice> languageChoices(const QString &systemCode)
{
    const QList<LanguageRow> &table = languageTable();
    // Relies on a non-empty table whose first row is auto; that entry always gets the bare English
    // name, never a native-name label or a star.
    QList<LanguageChoice> choices{{table.first().code, table.first().englishName}};
    // The search starts after auto, so a systemCode of "auto", an empty one or an unknown one
    // yields end() and no starred entry.
    const auto system = std::find_if(table.begin() + 1, table.end(),
                                     [&](const LanguageRow &row) { return row.code == systemCode; });
    // E.g. systemCode "de" gives Auto-detect, then "German (Deutsch) ★", then Afrikaans onward
    // with German skipped.
    if (system != table.end())
        choices.append({system->code, labelOf(*system) + QStringLiteral(" ★")});
    for (auto row = table.begin() + 1; row != table.end(); ++row) {
        // Comparing iterators skips exactly the starred row; when system is end() no row matches
        // it, so every row is appended once.
        if (row != system)
            choices.append({row->code, labelOf(*row)});
    }
    return choices;
}
