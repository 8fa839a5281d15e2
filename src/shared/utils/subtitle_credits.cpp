/*
 * Decides whether a transcript consists only of subtitle credit lines. The phrase table is reduced
 * once, on first use, to comparison keys from UnicodeText. isWholeText reduces the input the same
 * way. It then checks whether that key can be split, with no gaps, into a sequence of those keys,
 * repeats allowed. Every phrase is tried for every text, whatever its language.
 */
#include "subtitle_credits.h"

#include "unicode_text.h"

#include <QList>

namespace {

// The credit lines whisper produces on silence, by language. Compared by
// their letters and digits only, so punctuation and spacing variants match.
// Phrases a speaker may well dictate alone ("Thank you.") are not listed.
struct CreditLine {
    const char *language;
    // Decoded as UTF-8 when the keys are built, so phrases in non-Latin scripts compare against
    // their text as written.
    const char *text; // UTF-8
};

// clang-format off
constexpr CreditLine creditLines[] = {
    {"en", "Subtitles by the Amara.org community"},
    {"en", "Subtitles made by the Amara.org community"},
    {"en", "Subtitles created by the Amara.org community"},
    {"en", "Transcription by CastingWords"},
    {"en", "Thanks for watching"},
    {"en", "Thank you for watching"},
    {"en", "Thank you so much for watching"},
    {"en", "Thank you very much for watching"},
    {"en", "Thanks for watching and see you next time"},
    {"en", "Thank you for watching and see you next time"},
    {"en", "Thanks for watching, see you in the next video"},
    {"en", "Please subscribe to my channel"},
    {"en", "Please like and subscribe"},
    {"en", "Don't forget to like and subscribe"},
    {"de", "Untertitel der Amara.org-Community"},
    {"de", "Untertitel von der Amara.org-Community"},
    {"de", "Untertitelung aufgrund der Amara.org-Community"},
    {"de", "Untertitel im Auftrag des ZDF für funk, 2017"},
    {"de", "Untertitel im Auftrag des ZDF, 2017"},
    {"de", "Untertitel im Auftrag des ZDF, 2018"},
    {"de", "Untertitel im Auftrag des ZDF, 2020"},
    {"de", "Untertitel im Auftrag des ZDF, 2021"},
    {"de", "Untertitelung im Auftrag des ZDF, 2021"},
    {"de", "Vielen Dank fürs Zuschauen"},
    {"de", "Danke fürs Zuschauen"},
    {"de", "Vielen Dank für's Zuschauen"},
    {"de", "Danke fürs Zusehen"},
    {"fr", "Sous-titres réalisés par la communauté d'Amara.org"},
    {"fr", "Sous-titres réalisés para la communauté d'Amara.org"},
    {"fr", "Sous-titres fait par la communauté d'Amara.org"},
    {"fr", "Sous-titrage Société Radio-Canada"},
    {"fr", "Sous-titrage ST' 501"},
    {"fr", "Sous-titrage FR 2021"},
    {"fr", "Merci d'avoir regardé"},
    {"fr", "Merci d'avoir regardé cette vidéo"},
    {"fr", "Merci de nous avoir regardés"},
    {"es", "Subtítulos realizados por la comunidad de Amara.org"},
    {"es", "Subtítulos por la comunidad de Amara.org"},
    {"es", "Subtitulado por la comunidad de Amara.org"},
    {"es", "Gracias por ver"},
    {"es", "Gracias por ver el video"},
    {"es", "Gracias por ver el vídeo"},
    {"es", "Muchas gracias por ver el video"},
    {"es", "Suscríbete al canal"},
    {"ru", "Субтитры сделал DimaTorzok"},
    {"ru", "Субтитры создавал DimaTorzok"},
    {"ru", "Субтитры делал DimaTorzok"},
    {"ru", "Субтитры подготовлены сообществом Amara.org"},
    {"ru", "Редактор субтитров А.Синецкая Корректор А.Егорова"},
    {"ru", "Спасибо за просмотр"},
    {"ru", "Подписывайтесь на канал"},
    {"zh", "字幕由Amara.org社区提供"},
    {"zh", "字幕由Amara.org社區提供"},
    {"zh", "小编字幕由Amara.org社区提供"},
    {"zh", "請不吝點贊訂閱轉發打賞支持明鏡與點點欄目"},
    {"zh", "请不吝点赞订阅转发打赏支持明镜与点点栏目"},
    {"zh", "谢谢观看"},
    {"zh", "感谢观看"},
    {"zh", "謝謝觀看"},
    {"zh", "感謝觀看"},
    {"zh", "字幕志愿者杨茜茜"},
    {"ja", "ご視聴ありがとうございました"},
    {"ja", "ご視聴ありがとうございます"},
    {"ja", "最後までご視聴頂きありがとうございました"},
    {"ja", "最後までご視聴いただきありがとうございました"},
    {"ja", "チャンネル登録お願いします"},
    {"ja", "チャンネル登録をお願いします"},
    {"ja", "字幕はAmara.orgコミュニティによって提供されました"},
};
// clang-format on

const QList<QString> &creditKeys()
{
    // Built on the first call and kept for the process; the function-local static makes that first
    // initialisation happen once even across threads.
    static const QList<QString> keys = [] {
        QList<QString> list;
        for (const CreditLine &line : creditLines)
            list.append(UnicodeText::comparisonKey(QString::fromUtf8(line.text)));
        return list;
    }();
    return keys;
}

} // namespace

namespace SubtitleCredits {

bool isWholeText(const QString &text)
{
    const QString key = UnicodeText::comparisonKey(text);
    // Text with no letters or digits, whether empty or punctuation only, is never a credit.
    if (key.isEmpty())
        return false;
    // Can the key be cut into credit lines from start to end? reachable[i]:
    // the first i characters can.
    QList<bool> reachable(key.size() + 1, false);
    // The empty prefix is reachable, which seeds the search.
    reachable[0] = true;
    // Each reachable position is extended by every credit key that starts there, and startsWith
    // keeps i + credit.size() within the list. For "Thanks for watching! Thanks for watching." the
    // key has 34 characters and the credit key 17, so positions 17 and then 34 become reachable.
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (!reachable[i])
            continue;
        for (const QString &credit : creditKeys()) {
            if (QStringView(key).mid(i).startsWith(credit))
                reachable[i + credit.size()] = true;
        }
    }
    // True only when a chain of credits ends exactly at the last character; any other word after a
    // credit leaves the end unreachable.
    return reachable[key.size()];
}

} // namespace SubtitleCredits
