// The geometry of the two waveform painters: which bars and lines they draw
// for a given input and box, checked without a window.

#include "shared/widgets/level_history_painter.h"
#include "shared/widgets/oscilloscope_painter.h"

#include <QtTest>

#include <cmath>

namespace {

QList<double> ramp(int count)
{
    // Alternating signs, magnitudes rising: the largest magnitude of each
    // bucket is its last sample.
    QList<double> samples;
    for (int i = 0; i < count; ++i)
        samples.append((i % 2 ? -1.0 : 1.0) * (i + 1) / (count + 1.0));
    return samples;
}

} // namespace

class TestWaveformPainters : public QObject {
    Q_OBJECT

private slots:
    void barsFromSamples();
    void barsWithoutSamplesFollowTheLevel_data();
    void barsWithoutSamplesFollowTheLevel();
    void barsAreClampedAndPlacedInTheirSlots();
    void historyLinesNewestAtTheRight();
    void emptyHistoryShowsTheLevelOnlyAtTheRightEdge();
    void historyLineHeights_data();
    void historyLineHeights();
};

void TestWaveformPainters::barsFromSamples()
{
    const QList<double> ten = ramp(10);
    QCOMPARE(OscilloscopeGeometry::barValues(ten, 0.5), ten);

    // 200 samples: 20 buckets of 10, each bar its bucket's largest magnitude.
    const QList<double> many = ramp(200);
    const QList<double> bars = OscilloscopeGeometry::barValues(many, 0.5);
    QCOMPARE(bars.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(bars[i], std::abs(many[10 * i + 9]));

    // Uneven buckets: 30 samples with one loud sample at 29 lands in the last bar only.
    QList<double> thirty(30, 0.1);
    thirty[29] = -0.9;
    const QList<double> uneven = OscilloscopeGeometry::barValues(thirty, 0.0);
    QCOMPARE(uneven.size(), 20);
    QCOMPARE(uneven.last(), 0.9);
    QCOMPARE(uneven[18], 0.1);
}

void TestWaveformPainters::barsWithoutSamplesFollowTheLevel_data()
{
    QTest::addColumn<double>("level");
    QTest::addRow("silence") << 0.0;
    QTest::addRow("half") << 0.5;
    QTest::addRow("full") << 1.0;
}

void TestWaveformPainters::barsWithoutSamplesFollowTheLevel()
{
    QFETCH(double, level);
    const QSizeF box(300, 60);
    const QList<QRectF> rects =
        OscilloscopeGeometry::barRects(OscilloscopeGeometry::barValues({}, level), box);
    QCOMPARE(rects.size(), 20);
    const double expected = std::max((level * 0.05 + 0.02) * 0.95 * 60, 0.02 * 60);
    for (const QRectF &rect : rects) {
        QVERIFY(qFuzzyCompare(rect.height(), expected));
        QVERIFY(qFuzzyCompare(rect.bottom(), 60.0));
    }
}

void TestWaveformPainters::barsAreClampedAndPlacedInTheirSlots()
{
    const QList<QRectF> rects = OscilloscopeGeometry::barRects({0.0, -0.5, 1.7, -3.0}, QSizeF(200, 60));
    QCOMPARE(rects.size(), 4);
    QVERIFY(qFuzzyCompare(rects[0].height(), 0.02 * 60));       // silence: the floor
    QVERIFY(qFuzzyCompare(rects[1].height(), 0.5 * 0.95 * 60)); // magnitude, not sign
    QVERIFY(qFuzzyCompare(rects[2].height(), 0.95 * 60));       // clamped at full scale
    QVERIFY(qFuzzyCompare(rects[3].height(), 0.95 * 60));
    // Slot 50: the bar covers 15 % to 85 % of it.
    QVERIFY(qFuzzyCompare(rects[1].left(), 50 + 7.5));
    QVERIFY(qFuzzyCompare(rects[1].width(), 35.0));
}

void TestWaveformPainters::historyLinesNewestAtTheRight()
{
    QList<double> history(30, 0.0);
    history.last() = 0.25; // v = 1: the full height
    const QList<QLineF> lines = LevelHistoryGeometry::lines(history, 0.0, QSizeF(400, 60));
    QCOMPARE(lines.size(), 100);
    QCOMPARE(lines.last().x1(), 4.0 * 99 + 1);
    QVERIFY(qFuzzyCompare(lines.last().dy(), 0.9 * 60 + 1));
    QVERIFY(qFuzzyCompare(lines[98].dy(), 1.0));

    // A history longer than the box shows its newest entries only.
    QList<double> longHistory(150, 0.0);
    longHistory[50] = 0.25; // line 0 shows entry 150 - 100 = 50
    longHistory[49] = 0.25; // scrolled out
    const QList<QLineF> scrolled = LevelHistoryGeometry::lines(longHistory, 0.0, QSizeF(400, 60));
    QVERIFY(qFuzzyCompare(scrolled[0].dy(), 0.9 * 60 + 1));
    QVERIFY(qFuzzyCompare(scrolled[1].dy(), 1.0));
}

void TestWaveformPainters::emptyHistoryShowsTheLevelOnlyAtTheRightEdge()
{
    const QList<QLineF> lines = LevelHistoryGeometry::lines({}, 0.25, QSizeF(400, 60));
    QCOMPARE(lines.size(), 100);
    for (int i = 0; i < 100; ++i) {
        const double expected = i >= 95 ? 0.9 * 60 + 1 : 1.0;
        QVERIFY2(qFuzzyCompare(lines[i].dy(), expected), qPrintable(QString::number(i)));
        QVERIFY(qFuzzyCompare((lines[i].y1() + lines[i].y2()) / 2, 30.0)); // centred
    }
    // A short history: missing lines left of the last five stay silent.
    const QList<QLineF> shortHistory = LevelHistoryGeometry::lines({0.0, 0.0}, 0.25, QSizeF(400, 60));
    QVERIFY(qFuzzyCompare(shortHistory[97].dy(), 0.9 * 60 + 1)); // missing, among the last five
    QVERIFY(qFuzzyCompare(shortHistory[94].dy(), 1.0));
    QVERIFY(qFuzzyCompare(shortHistory[99].dy(), 1.0)); // the entries themselves
}

void TestWaveformPainters::historyLineHeights_data()
{
    QTest::addColumn<double>("entry");
    QTest::addColumn<double>("height");
    QTest::addRow("silence is a dot") << 0.0 << 1.0;
    QTest::addRow("square root of four times") << 0.0625 << 0.9 * 60 * 0.5 + 1;
    QTest::addRow("clamped above") << 0.9 << 0.9 * 60 + 1;
    QTest::addRow("clamped below") << -0.5 << 1.0;
}

void TestWaveformPainters::historyLineHeights()
{
    QFETCH(double, entry);
    QFETCH(double, height);
    const QList<QLineF> lines = LevelHistoryGeometry::lines({entry}, 0.0, QSizeF(41, 60));
    QCOMPARE(lines.size(), 10); // floor(41 / 4)
    QVERIFY2(qFuzzyCompare(lines.last().dy(), height), qPrintable(QString::number(lines.last().dy())));
}

QTEST_GUILESS_MAIN(TestWaveformPainters)
#include "tst_waveform_painters.moc"
