// Hallucination detection (bracketed sounds, repeated runs, speaking rate,
// empty results) and the artefact-tag cleaner applied to every transcript.

#include "shared/utils/hallucination_detector.h"
#include "shared/utils/subtitle_credits.h"
#include "shared/utils/transcription_cleaner.h"

#include <QtTest>

namespace {

// U+00A0 no-break space. The rows use it to show that it counts as white space for splitting
// words, cleaning text and separating sounds.
const QString nbsp = QString(QChar(0x00A0));

} // namespace

class TestTranscriptCleanup : public QObject {
    Q_OBJECT

private slots:
    void analyzeForRetry_data();
    void analyzeForRetry();
    void subtitleCredits_data();
    void subtitleCredits();
    void configChangesThresholds_data();
    void configChangesThresholds();
    void defaultConfig();
    void repetitionRatio_data();
    void repetitionRatio();
    void wordCount_data();
    void wordCount();
    void retryAnalysisText_data();
    void retryAnalysisText();
    void clean_data();
    void clean();
};

void TestTranscriptCleanup::analyzeForRetry_data()
{
    // The rows show a fixed reason order: bracketed_sound, repetition, subtitle_credit,
    // short_output, empty_with_speech. short_output alone leaves hasCriticalIssue false, while
    // every row with bracketed_sound, repetition or empty_with_speech is critical.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<QString>("cleaned");

    const QString thankYou = QStringLiteral("We will talk about it later. ");
    const QString goodbye = QStringLiteral("Goodbye, everyone.");

    QTest::newRow("plain speech") << "Hello there, how are you?" << qint64(3000) << QStringList() << false
                                  << "Hello there, how are you?";
    QTest::newRow("clean text is trimmed") << "  Hello there \n"
                                           << qint64(3000) << QStringList() << false << "Hello there";
    QTest::newRow("music tag") << "[Music] Hello there" << qint64(3000) << QStringList{"bracketed_sound"}
                               << true << "Hello there";
    // A "[sound of ...]" tag needs a description that is not blank. "[sound of]" and "[sound of ]"
    // are both kept as speech, with no reason.
    QTest::newRow("sound of without description")
        << "[sound of]" << qint64(3000) << QStringList() << false << "[sound of]";
    QTest::newRow("sound of with only a space")
        << "[sound of ] hi" << qint64(3000) << QStringList() << false << "[sound of ] hi";
    // Removing the only sound leaves nothing, so empty_with_speech is added to bracketed_sound and
    // the cleaned text is empty.
    QTest::newRow("sound of rain is the whole text")
        << "[sound of rain]" << qint64(3000) << QStringList{"bracketed_sound", "empty_with_speech"} << true
        << "";
    // Sound tags match regardless of case, and removing them collapses the white space around them
    // to one space.
    QTest::newRow("mixed case sound") << "[MUSIC Playing] so [Sound Of Rain] here" << qint64(3000)
                                      << QStringList{"bracketed_sound"} << true << "so here";
    // Line breaks and double spaces around removed sounds collapse to single spaces. The space
    // before the period stays because only the tag is cut out.
    QTest::newRow("several different sounds")
        << "[Applause] Thanks\n[laughter]  everyone [Door slams]." << qint64(3000)
        << QStringList{"bracketed_sound"} << true << "Thanks everyone .";
    // The description must begin with a listed word: "[loud music]" is kept, while "[MUSIC
    // Playing]" above is removed.
    QTest::newRow("description must start with a listed word")
        << "[loud music] hello" << qint64(3000) << QStringList() << false << "[loud music] hello";
    QTest::newRow("sounds separated by no-break spaces")
        << "[Music]" + nbsp + "Hello" + nbsp + nbsp + "there" << qint64(3000)
        << QStringList{"bracketed_sound"} << true << "Hello there";
    // Ratio 1 − 2/6 ≈ 0.667 is above 0.5, so repetition is reported. The text is unchanged because
    // no sentence run is repeated.
    QTest::newRow("repeated words without a long run")
        << "the the the the the cat" << qint64(3000) << QStringList{"repetition"} << true
        << "the the the the the cat";
    // Three copies of the sentence come out as two.
    QTest::newRow("repeated sentence keeps the last copy")
        << thankYou + thankYou + thankYou.trimmed() << qint64(3000) << QStringList{"repetition"} << true
        << thankYou + thankYou.trimmed();
    // The copies sit on separate lines, so no run is shortened, but the word ratio still reports
    // repetition.
    QTest::newRow("runs do not cross line breaks")
        << goodbye + "\n" + goodbye + "\n" + goodbye << qint64(3000) << QStringList{"repetition"} << true
        << goodbye + "\n" + goodbye + "\n" + goodbye;
    // Once the tag is removed the line breaks become spaces. The three copies then form one run
    // and come out as two.
    QTest::newRow("line breaks become spaces once sounds are removed")
        << "[Music]\n" + goodbye + "\n" + goodbye + "\n" + goodbye << qint64(3000)
        << QStringList{"bracketed_sound", "repetition"} << true << goodbye + " " + goodbye;
    // The ratio uses the raw text: five words, two distinct, 1 − 2/5 = 0.6 > 0.5. After the tags
    // are removed only "hello" would remain.
    QTest::newRow("repetition measured before sounds are removed")
        << "[Music] [Music] [Music] [Music] hello" << qint64(3000)
        << QStringList{"bracketed_sound", "repetition"} << true << "hello";
    // Under 20 characters the ratio is 0, so five identical words are not flagged.
    QTest::newRow("19 characters are never repetitive")
        << "abc abc abc abc abc" << qint64(3000) << QStringList() << false << "abc abc abc abc abc";
    // Above 5000 ms the rate is checked. 2 words / 10 s = 0.2 < 0.3 is flagged, while 3 / 10 = 0.3
    // equals the minimum and is not, so the check is strictly less than.
    QTest::newRow("10 s with 2 words")
        << "Hello there" << qint64(10000) << QStringList{"short_output"} << false << "Hello there";
    QTest::newRow("10 s with 3 words is exactly the minimum rate")
        << "Hello out there" << qint64(10000) << QStringList() << false << "Hello out there";
    QTest::newRow("5000 ms is not rate checked") << "Hi" << qint64(5000) << QStringList() << false << "Hi";
    // 1 word / 5.001 s ≈ 0.2, below 0.3. At exactly 5000 ms no rate check runs.
    QTest::newRow("5001 ms is rate checked")
        << "Hi" << qint64(5001) << QStringList{"short_output"} << false << "Hi";
    // Only the two words left after cleaning count: 2 / 10 = 0.2 is flagged. The four raw words
    // would give 0.4.
    QTest::newRow("rate counts the cleaned words")
        << "[Music] [Music] one two" << qint64(10000) << QStringList{"bracketed_sound", "short_output"}
        << true << "one two";
    // Empty output is flagged at any length. Over 5000 ms, zero words also fails the rate check,
    // which adds short_output.
    QTest::newRow("empty with short audio")
        << "" << qint64(5000) << QStringList{"empty_with_speech"} << true << "";
    QTest::newRow("white space only")
        << " \n\t " << qint64(3000) << QStringList{"empty_with_speech"} << true << "";
    QTest::newRow("empty with long audio")
        << "" << qint64(6000) << QStringList{"short_output", "empty_with_speech"} << true << "";

    const QStringList credit{"subtitle_credit", "empty_with_speech"};
    // A text that is nothing but a subtitle credit is treated as no speech: it is cleaned to
    // empty, which also adds empty_with_speech.
    QTest::newRow("a subtitle credit alone is no speech")
        << "Subtitles by the Amara.org community" << qint64(3000) << credit << true << "";
    QTest::newRow("a credit over long audio")
        << " Thanks for watching! " << qint64(8000)
        << QStringList{"subtitle_credit", "short_output", "empty_with_speech"} << true << "";
    QTest::newRow("a credit after a sound")
        << "[Music] Thanks for watching!" << qint64(3000)
        << QStringList{"bracketed_sound", "subtitle_credit", "empty_with_speech"} << true << "";
    // The sentence is repeated, and it is also a credit as a whole text.
    QTest::newRow("a looped credit")
        << "Thank you for watching. Thank you for watching. Thank you for watching." << qint64(3000)
        << QStringList{"repetition", "subtitle_credit", "empty_with_speech"} << true << "";
    // The credit phrase followed by other words is neither a credit nor repeated, so it passes
    // untouched.
    QTest::newRow("a credit among other words is kept")
        << "Thanks for watching the kids last night" << qint64(3000) << QStringList() << false
        << "Thanks for watching the kids last night";
}

void TestTranscriptCleanup::subtitleCredits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("credit");

    // Case and punctuation are ignored, and two credits together still count. A credit followed by
    // an ordinary sentence does not count.
    QTest::newRow("en Amara") << "Subtitles by the Amara.org community" << true;
    QTest::newRow("en Amara, other case and punctuation") << "subtitles by the amara org community." << true;
    QTest::newRow("en thanks") << "Thanks for watching!" << true;
    QTest::newRow("en thank you") << "Thank you for watching." << true;
    QTest::newRow("en two credits") << "Thanks for watching! Please subscribe to my channel." << true;
    QTest::newRow("de Amara") << "Untertitel der Amara.org-Community" << true;
    QTest::newRow("de ZDF") << "Untertitel im Auftrag des ZDF für funk, 2017" << true;
    QTest::newRow("de thanks") << "Vielen Dank fürs Zuschauen!" << true;
    QTest::newRow("fr Amara") << "Sous-titres réalisés par la communauté d'Amara.org" << true;
    QTest::newRow("fr thanks") << "Merci d'avoir regardé cette vidéo !" << true;
    QTest::newRow("es Amara") << "Subtítulos realizados por la comunidad de Amara.org" << true;
    QTest::newRow("es thanks") << "¡Gracias por ver el video!" << true;
    QTest::newRow("ru credit") << "Субтитры сделал DimaTorzok" << true;
    QTest::newRow("ru thanks") << "Спасибо за просмотр!" << true;
    QTest::newRow("zh Amara") << "字幕由Amara.org社区提供" << true;
    QTest::newRow("zh thanks") << "谢谢观看。" << true;
    QTest::newRow("zh traditional, spaced") << "請不吝點贊 訂閱 轉發 打賞支持明鏡與點點欄目" << true;
    QTest::newRow("ja thanks") << "ご視聴ありがとうございました。" << true;
    QTest::newRow("ja full-width punctuation") << "ご視聴ありがとうございました！" << true;

    // Among other words, or a word short of a credit, it is speech.
    QTest::newRow("en among words") << "I said thanks for watching to the audience" << false;
    QTest::newRow("en credit and a sentence") << "Thanks for watching! See you at the meeting." << false;
    QTest::newRow("en thank you alone") << "Thank you." << false;
    QTest::newRow("en part of a credit") << "Subtitles by" << false;
    QTest::newRow("de among words") << "Ich sage danke fürs Zuschauen und gehe" << false;
    QTest::newRow("fr among words") << "Il a dit merci d'avoir regardé les enfants" << false;
    QTest::newRow("es among words") << "Gracias por ver mi casa ayer" << false;
    QTest::newRow("ru among words") << "Спасибо за просмотр документов вчера" << false;
    QTest::newRow("zh among words") << "谢谢观看我们的产品演示会议" << false;
    QTest::newRow("ja among words") << "昨日の会議のご視聴ありがとうございました資料" << false;
    // Empty text and punctuation alone are not credits, so no subtitle_credit reason is given for
    // them.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("punctuation only") << "!!! ..." << false;
}

void TestTranscriptCleanup::subtitleCredits()
{
    QFETCH(QString, text);
    QFETCH(bool, credit);
    // At 3000 ms no rate check runs. The detector must agree with isWholeText, and since these
    // texts have no sound tags, non-credits come back only trimmed.
    QCOMPARE(SubtitleCredits::isWholeText(text), credit);
    const RetryAnalysis analysis = HallucinationDetector().analyzeForRetry(3000, text);
    QCOMPARE(analysis.reasons.contains(QStringLiteral("subtitle_credit")), credit);
    if (credit)
        QCOMPARE(analysis.cleanedText, QString());
    else
        QCOMPARE(analysis.cleanedText, text.trimmed());
}

void TestTranscriptCleanup::analyzeForRetry()
{
    QFETCH(QString, text);
    QFETCH(qint64, durationMs);
    QFETCH(QStringList, reasons);
    QFETCH(bool, critical);
    QFETCH(QString, cleaned);

    const RetryAnalysis analysis = HallucinationDetector().analyzeForRetry(durationMs, text);
    QCOMPARE(analysis.reasons, reasons);
    QCOMPARE(analysis.shouldRetry, !reasons.isEmpty());
    QCOMPARE(analysis.hasCriticalIssue, critical);
    QCOMPARE(analysis.cleanedText, cleaned);
}

void TestTranscriptCleanup::configChangesThresholds_data()
{
    QTest::addColumn<double>("repetitionRatioThreshold");
    QTest::addColumn<double>("minWordsPerSecond");
    QTest::addColumn<QStringList>("reasons");

    // "the the the the the cat" over 10 s: ratio 0.667, 0.6 words per second.
    QTest::newRow("defaults") << 0.5 << 0.3 << QStringList{"repetition"};
    // 0.667 is not above 0.7, so no repetition is reported. 0.6 words per second is below 0.7, so
    // short_output is reported.
    QTest::newRow("higher repetition threshold") << 0.7 << 0.3 << QStringList();
    QTest::newRow("higher minimum rate") << 0.5 << 0.7 << QStringList{"repetition", "short_output"};
}

void TestTranscriptCleanup::configChangesThresholds()
{
    QFETCH(double, repetitionRatioThreshold);
    QFETCH(double, minWordsPerSecond);
    QFETCH(QStringList, reasons);

    const HallucinationDetector detector(HallucinationConfig{repetitionRatioThreshold, minWordsPerSecond});
    QCOMPARE(detector.analyzeForRetry(10000, QStringLiteral("the the the the the cat")).reasons, reasons);
}

void TestTranscriptCleanup::defaultConfig()
{
    // The defaults are a repetition ratio of 0.5 and a minimum of 0.3 words per second.
    QCOMPARE(HallucinationDetector().config(), (HallucinationConfig{0.5, 0.3}));
}

void TestTranscriptCleanup::repetitionRatio_data()
{
    // The ratio is 1 − distinct words / all words, compared without regard to case, with
    // punctuation kept as part of a word. It is 0 for texts under 20 characters or under four
    // words.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("ratio");

    QTest::newRow("short text") << "yes yes yes yes" << 0.0;
    QTest::newRow("19 characters") << "abc abc abc abc abc" << 0.0;
    // Exactly 20 characters: five words with two distinct ("abc", "abcd") gives 1 − 2/5 = 0.6.
    QTest::newRow("20 characters") << "abc abc abc abc abcd" << 1.0 - 2.0 / 5.0;
    QTest::newRow("three words") << "repetition repetition repetition" << 0.0;
    QTest::newRow("four words") << "repeat repeat repeat repeat" << 0.75;
    QTest::newRow("case is ignored") << "Again AGAIN again aGaIn" << 0.75;
    // "hello", "hello,", "hello." are three distinct words out of four, giving 0.25.
    QTest::newRow("punctuation is kept") << "Hello hello hello, HELLO." << 1.0 - 3.0 / 4.0;
    QTest::newRow("the cat") << "the the the the the cat" << 1.0 - 2.0 / 6.0;
    QTest::newRow("thank you") << "Thank you for watching. Thank you for watching. Thank you for watching."
                               << 1.0 - 4.0 / 12.0;
    QTest::newRow("all distinct") << "every single word here differs" << 0.0;
    // The leading run of white space yields one empty word: five words, two distinct, 1 − 2/5 =
    // 0.6.
    QTest::newRow("leading white space is an empty word") << "  word word word word" << 1.0 - 2.0 / 5.0;
    // The no-break space splits like a space: five words, one distinct, 1 − 1/5 = 0.8.
    QTest::newRow("no-break space separates") << "word" + nbsp + "word word word word" << 0.8;
}

void TestTranscriptCleanup::repetitionRatio()
{
    QFETCH(QString, text);
    QFETCH(double, ratio);
    QCOMPARE(HallucinationDetector::repetitionRatio(text), ratio);
}

void TestTranscriptCleanup::wordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    // Unlike the ratio, this count skips empty pieces, so white space alone gives 0. Loose
    // punctuation counts as a word.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("white space only") << " \t\n " << 0;
    QTest::newRow("one word") << "hello" << 1;
    QTest::newRow("padded and mixed white space") << "  one  two\tthree\nfour " << 4;
    QTest::newRow("no-break space") << "one" + nbsp + "two" << 2;
    QTest::newRow("punctuation stays with the word") << "Hello , world !" << 4;
}

void TestTranscriptCleanup::wordCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(HallucinationDetector::wordCount(text), count);
}

void TestTranscriptCleanup::retryAnalysisText_data()
{
    // The fields are listed in aggregate order: shouldRetry, hasCriticalIssue, reasons,
    // cleanedText. toString prints the cleaned text's length, 5 for "Hello", not the text itself.
    QTest::addColumn<RetryAnalysis>("analysis");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing found") << RetryAnalysis{false, false, {}, QStringLiteral("Hello")}
                                   << "RetryAnalysis(shouldRetry=false, hasCriticalIssue=false, reasons=[], "
                                      "cleanedLength=5)";
    QTest::newRow("two reasons") << RetryAnalysis{true, true, {"bracketed_sound", "repetition"}, QString()}
                                 << "RetryAnalysis(shouldRetry=true, hasCriticalIssue=true, "
                                    "reasons=[bracketed_sound, repetition], cleanedLength=0)";
}

void TestTranscriptCleanup::retryAnalysisText()
{
    QFETCH(RetryAnalysis, analysis);
    QFETCH(QString, expected);
    QCOMPARE(analysis.toString(), expected);
}

void TestTranscriptCleanup::clean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("music tag") << "[Music] Hello there"
                               << "Hello there";
    // Tags match in any case, but only in underscore form: "[Blank Audio]" is kept.
    QTest::newRow("lower-case tag") << "[blank_audio]"
                                    << "";
    QTest::newRow("space instead of underscore") << "[Blank Audio] hi"
                                                 << "[Blank Audio] hi";
    QTest::newRow("only tags") << "[BLANK_AUDIO] [MUSIC PLAYING] [pause]\n[Breath] [COUGH] [sneeze] [Noise] "
                                  "[inaudible] [Laughter] [applause] [SILENCE] [music]"
                               << "";
    QTest::newRow("two-word tag inside text") << "Hello [Music playing] world"
                                              << "Hello world";
    QTest::newRow("tag words without brackets") << "Music is calming"
                                                << "Music is calming";
    // A tag holding any other word stays, and "[sound of ...]" sounds are left to the detector
    // rather than the cleaner.
    QTest::newRow("tag with other words") << "[MUSIC FADES] on"
                                          << "[MUSIC FADES] on";
    QTest::newRow("bracketed sounds are not tags") << "[sound of rain] hi"
                                                   << "[sound of rain] hi";
    // Removal is not repeated until nothing changes: "[SIL[MUSIC]ENCE]" is emptied, while
    // "[MU[SILENCE]SIC]" leaves a "[MUSIC]" tag standing.
    QTest::newRow("later tag formed by an earlier removal") << "[SIL[MUSIC]ENCE]"
                                                            << "";
    QTest::newRow("earlier tag formed by a later removal") << "[MU[SILENCE]SIC]"
                                                           << "[MUSIC]";
    QTest::newRow("white space runs") << "  Hello \n\t world  "
                                      << "Hello world";
    // No-break spaces collapse with the space left by the removed tag into one plain space.
    QTest::newRow("no-break spaces") << "Hello" + nbsp + nbsp + "[NOISE]" + nbsp + "world"
                                     << "Hello world";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTranscriptCleanup::clean()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TranscriptionCleaner::clean(text), expected);
}

QTEST_GUILESS_MAIN(TestTranscriptCleanup)
#include "tst_transcript_cleanup.moc"
