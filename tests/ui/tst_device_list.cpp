// The device list alone (model, view and the entries' template), offscreen
// with the Windows 10 look: each entry's designed positions, texts drawn
// literally (a NUL kept, a long line running to the viewport's edge), equal
// entries in arrival order, the third entry bringing the 16-wide scroll bar
// and narrowing the entries, appending that keeps scroll position and
// selection, scrolling by wheel and by page, selection by click (not on the
// device picture) and arrow keys, clearing, the list's bound, the built-in
// pictures where the layout puts them, and each entry's lines as screen
// readers get them.
#include "ui/device_list/device_list.h"
#include "ui/device_list/device_list_model.h"
#include "ui/device_list/entry_template.h"
#include "ui/platform/windows10_look.h"

#include "quorvel_resources.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

using CustomItem::Element;

// Tests a device list in Qt Test: small helpers build the list shown at its designed size, grab
// its viewport as an RGB32 image and find "ink" by comparing pixels with the image's bottom-right
// pixel. Most tests compare three things that must agree: the rectangles from LayOutEntry or
// LayOutBands, the lines the model reports, and what is actually painted. Each test makes its own
// list, so no state passes between tests. Layout is delayed, so the tests run queued events
// (processEvents, Grab or QTRY_COMPARE) before measuring anything. Every measure depends on main
// installing TWindows10Look before the tests run.
const QStringList SampleLines{QStringLiteral("192.168.0.177"), QStringLiteral("Text"), QStringLiteral("Text"),
                              QStringLiteral("Text"), QStringLiteral("Text"), QStringLiteral("Text")};

// Only nr_ip is set; sampleEntryKeepsDefaultText expects the five other lines to keep the
// template's "Text", unlike a field explicitly set to empty.
TDeviceSummary SampleSummary()
{
    TDeviceSummary summary;
    summary.nr_ip = "192.168.0.177";
    return summary;
}

TDeviceSummary FullSummary(const std::string& ip)
{
    return {ip, "Wersja=1.23.4  HW02_R01  07", "Hala A,  Numer=00012345",
            "DHCP w\u0142\u0105czone,  HTTP w\u0142\u0105czone,  ", "Port HTTP=80,  PortTCP=8080",
            "Maska=255.255.255.0,  MAC=00-1A-2B-3C-4D-5E"};
}

// The list shown at its designed size, 351 x 280, in the Windows 10 look
// (the test's main sets it): its frame is the look's own.
std::unique_ptr<TDeviceList> DesignedList()
{
    // The heap list lets a helper hand it back; callers QVERIFY it because exposure failure yields
    // nullptr.
    auto list = std::make_unique<TDeviceList>();
    list->resize(351, 280);
    list->show();
    // Returns nullptr if the window is not exposed within QTest's default timeout, so pixel and
    // geometry checks never run on an unmapped widget.
    if (!QTest::qWaitForWindowExposed(list.get()))
        return nullptr;
    // Flushes pending layout and show events so the viewport and scroll bar have their final
    // geometry before the caller measures.
    QCoreApplication::processEvents();
    return list;
}

QImage Grab(TDeviceList& list)
{
    QCoreApplication::processEvents();  // let the delayed item layout run
    // Converting to RGB32 gives every grab the same pixel format, so IsInk's channel arithmetic
    // does not depend on the platform's grab format.
    return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool IsInk(const QImage& image, int x, int y)
{
    // The background is sampled at the bottom-right corner, so that pixel must stay unpainted in
    // every grab the tests inspect.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    // The sum of per-channel differences must exceed 60: against white (255,255,255), a pixel of
    // (240,240,240) sums to 45 and is background, while (230,230,230) sums to 75 and counts as
    // ink.
    const QRgb pixel = image.pixel(x, y);
    return qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
               + qAbs(qBlue(pixel) - qBlue(background)) > 60;
}

// The leftmost and rightmost columns with ink inside `area`; (-1, -1) if none.
std::pair<int, int> InkColumns(const QImage& image, QRect area)
{
    // Clipping to the image keeps pixel() in bounds when a band runs past the grab.
    area &= image.rect();
    int left = -1, right = -1;
    // Columns are scanned left to right; the first inked pixel in a column ends that column's
    // scan, left is fixed at the first such column and right keeps moving to the last.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (IsInk(image, x, y)) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

// The band of an element in the first entry, run on to the viewport's right edge.
QRect FirstEntryBand(const TDeviceList& list, Element element)
{
    // LayOutEntry's bands are relative to an entry's top-left; the first entry of an unscrolled
    // list sits at viewport (0, 0), so here they are viewport coordinates.
    QRect band = LayOutEntry(list.viewport()->width()).elements[element];
    // Extending the band to the viewport's last column lets text that overflows its band still be
    // counted as ink.
    band.setRight(list.viewport()->width() - 1);
    return band;
}

QFont TemplateFont(Element element)
{
    // Mirrors the template's pixel size and weight so QFontMetrics can predict how wide a line
    // should be drawn.
    QFont font;
    font.setPixelSize(CustomItem::Elements[element].fontPixelSize);
    font.setBold(CustomItem::Elements[element].bold);
    return font;
}

QPoint CentreOfEntry(const TDeviceList& list, int row, QPoint offset)
{
    // The point is the entry's visual top-left (viewport coordinates) plus offset, so offsets are
    // in the entry's own layout coordinates.
    return list.visualRect(list.Entries().index(row)).topLeft() + offset;
}

int SelectedRow(const TDeviceList& list)
{
    // Only the first selected index is reported, and -1 means nothing is selected.
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

}  // namespace

// Qt Test runs these private slots in declaration order; each _data slot supplies the rows for the
// slot of the same name.
class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    void templateGivesItsDesignedPositions();
    void entryLayout_data();
    void entryLayout();

    void sampleEntryKeepsDefaultText();
    void presentEmptyFieldBlanksItsLine();
    void namedValuesMatchWithoutCase();
    void equalEntriesStayInArrivalOrder();
    void thirdEntryBringsScrollBarAndNarrowsEntries();
    void appendingKeepsScrollAndSelection();
    void entriesBelowTheViewportJoinTheScrollRange();
    void scrollingMovesAnEntryOrAViewport_data();
    void scrollingMovesAnEntryOrAViewport();
    void clickSelectsExceptOnDevicePicture();
    void arrowKeysMoveSelection();
    void clearEmptiesAndSelectsNothing();
    void fullListTakesNoMoreUntilCleared();

    void textIsDrawnLiterally_data();
    void textIsDrawnLiterally();
    void longLineRunsToViewportEdge();
    void devicePictureDrawnWhereLayoutSays();
    void picturesAreBuiltIn();
    void entriesExposeTheirLinesToAccessibility();
};

void TestDeviceList::templateGivesItsDesignedPositions()
{
    // At the designed root size, with visibility as designed, the layout must reproduce every
    // element's designed rectangle exactly.
    const TElementRects rects = LayOutBands(CustomItem::DesignedRootSize, TVisibility::AsDesigned);
    for (std::size_t i = 0; i < CustomItem::ElementCount; ++i)
        QCOMPARE(rects[i], CustomItem::Elements[i].designed);
}

void TestDeviceList::entryLayout_data()
{
    QTest::addColumn<int>("width");
    // 347 is the 351-wide list minus 2 pixels of padding on each side.
    QTest::newRow("without scroll bar") << 347;
    // 331 is 347 minus the 16-wide scroll bar.
    QTest::newRow("with scroll bar") << 331;
}

void TestDeviceList::entryLayout()
{
    QFETCH(int, width);
    const TEntryLayout layout = LayOutEntry(width);
    // Icon is hidden, so its band collapses to an empty rectangle.
    QVERIFY(layout.elements[CustomItem::Icon].isEmpty());
    // The image band spans y 3 to 124, whose middle is 64; the 34-high picture at y 47 is centred
    // there (47 + 17 = 64).
    QCOMPARE(layout.elements[CustomItem::Image], QRect(3, 3, 34, 122));
    QCOMPARE(layout.devicePicture, QRect(3, 47, 34, 34));
    // Text bands start at x 53 and are width - 56 wide, ending 3 pixels short of the entry's edge:
    // at 347 wide, 53 + 291 = 344.
    const std::pair<Element, QRect> textBands[] = {
        {CustomItem::NrIp, {53, 3, width - 56, 17}},   {CustomItem::Info1, {53, 24, width - 56, 17}},
        {CustomItem::Info2, {53, 41, width - 56, 20}}, {CustomItem::Info3, {53, 61, width - 56, 20}},
        {CustomItem::Info4, {53, 81, width - 56, 20}}, {CustomItem::Info5, {53, 101, width - 56, 20}},
    };
    for (const auto& [element, band] : textBands)
        QCOMPARE(layout.elements[element], band);
}

void TestDeviceList::sampleEntryKeepsDefaultText()
{
    TDeviceList list;
    // No window is shown; the model's lines are checked without painting.
    list.AddDeviceEntry(SampleSummary());
    QCOMPARE(list.Entries().rowCount(), 1);
    QCOMPARE(list.Entries().DisplayedLines(0), SampleLines);
}

void TestDeviceList::presentEmptyFieldBlanksItsLine()
{
    auto list = DesignedList();
    QVERIFY(list);
    TDeviceSummary summary = SampleSummary();
    // An empty string is a present value, so the line goes blank instead of keeping "Text".
    summary.info1 = "";
    list->AddDeviceEntry(summary);
    QCOMPARE(list->Entries().DisplayedLines(0)[1], QString());
    QCOMPARE(list->Entries().DisplayedLines(0)[2], QStringLiteral("Text"));

    const QImage image = Grab(*list);
    // -1 means no column in the Info1 band has ink, while Info2 below still draws "Text".
    QCOMPARE(InkColumns(image, FirstEntryBand(*list, CustomItem::Info1)).first, -1);
    QVERIFY(InkColumns(image, FirstEntryBand(*list, CustomItem::Info2)).first >= 0);
}

void TestDeviceList::namedValuesMatchWithoutCase()
{
    TStyleData values;
    values.Set(QStringLiteral("INFO2"), QStringLiteral("replaced"));
    values.Set(QStringLiteral("Info2"), QStringLiteral("upper-case name"));
    values.Set(QStringLiteral("Nr_Ip"), QStringLiteral("10.0.0.1"));
    // A name the template has no line for is still stored and can be read back in any case.
    values.Set(QStringLiteral("colour"), QStringLiteral("kept, shown nowhere"));
    TDeviceListModel entries;
    entries.AppendEntry(values);

    QStringList expected = SampleLines;
    expected[0] = QStringLiteral("10.0.0.1");
    expected[2] = QStringLiteral("upper-case name");
    QCOMPARE(entries.DisplayedLines(0), expected);
    QCOMPARE(entries.NamedValue(0, QStringLiteral("COLOUR")), QStringLiteral("kept, shown nowhere"));
    // info3 was never set, so NamedValue reports nothing even though its line shows the default
    // "Text".
    QCOMPARE(entries.NamedValue(0, QStringLiteral("info3")), std::nullopt);
}

void TestDeviceList::equalEntriesStayInArrivalOrder()
{
    TDeviceList list;
    // Appends must arrive as row insertions, never as a model reset.
    QSignalSpy resets(&list.Entries(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&list.Entries(), &QAbstractItemModel::rowsInserted);
    list.AddDeviceEntry(FullSummary("10.0.0.7"));
    list.AddDeviceEntry(FullSummary("10.0.0.7"));
    list.AddDeviceEntry(FullSummary("10.0.0.9"));
    QCOMPARE(list.Entries().rowCount(), 3);
    QCOMPARE(list.Entries().DisplayedLines(0), list.Entries().DisplayedLines(1));
    QCOMPARE(list.Entries().DisplayedLines(2)[0], QStringLiteral("10.0.0.9"));
    QCOMPARE(list.Entries().DisplayedLines(0)[3], QStringLiteral("DHCP włączone,  HTTP włączone,  "));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 3);
    // Argument 1 of rowsInserted is the first inserted row; the third append inserts at row 2, one
    // signal per entry.
    QCOMPARE(inserts.last().at(1).toInt(), 2);
}

// In the designed 351 x 280 list the field's padding of 2 leaves a 347 x
// 276 viewport; two entries fit it, a third brings the 16-wide scroll bar
// along the padding's inner right edge, and every entry (so its text
// column too) is 16 narrower.
void TestDeviceList::thirdEntryBringsScrollBarAndNarrowsEntries()
{
    auto list = DesignedList();
    QVERIFY(list);
    // 351 x 280 minus 2 pixels of padding on each side gives a 347 x 276 viewport at (2, 2).
    QCOMPARE(list->viewport()->geometry(), QRect(2, 2, 347, 276));
    list->AddDeviceEntry(FullSummary("10.0.0.1"));
    list->AddDeviceEntry(FullSummary("10.0.0.2"));
    QCoreApplication::processEvents();
    QVERIFY(!list->verticalScrollBar()->isVisible());
    // Each entry is 128 high; two take 256 of the 276 pixels, so no scroll bar appears.
    QCOMPARE(list->visualRect(list->Entries().index(1)), QRect(0, 128, 347, 128));

    list->AddDeviceEntry(FullSummary("10.0.0.3"));
    QCoreApplication::processEvents();
    QVERIFY(list->verticalScrollBar()->isVisible());
    const QScrollBar* bar = list->verticalScrollBar();
    // 351 - 2 - 16 = 333, so the bar sits against the padding's inner right edge over the full 276
    // height.
    QCOMPARE(QRect(bar->mapTo(list.get(), QPoint()), bar->size()), QRect(333, 2, 16, 276));
    QCOMPARE(list->viewport()->geometry(), QRect(2, 2, 331, 276));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(list->visualRect(list->Entries().index(row)), QRect(0, 128 * row, 331, 128));
    QCOMPARE(LayOutEntry(331).elements[CustomItem::NrIp].width(), LayOutEntry(347).elements[CustomItem::NrIp].width() - 16);
    // Content of 384 pixels in a 276-pixel viewport leaves a scroll range of 108.
    QCOMPARE(bar->maximum(), 3 * 128 - 276);
}

void TestDeviceList::appendingKeepsScrollAndSelection()
{
    auto list = DesignedList();
    QVERIFY(list);
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        list->AddDeviceEntry(FullSummary(ip));
    QCoreApplication::processEvents();
    // 50 lies inside the 108 range; the fourth entry only extends the range.
    list->verticalScrollBar()->setValue(50);
    list->selectionModel()->select(list->Entries().index(1), QItemSelectionModel::ClearAndSelect);

    list->AddDeviceEntry(FullSummary("10.0.0.4"));
    QCoreApplication::processEvents();
    // A model reset would have cleared both the scroll position and the selection.
    QCOMPARE(list->verticalScrollBar()->value(), 50);
    QCOMPARE(SelectedRow(*list), 1);
    QCOMPARE(list->Entries().DisplayedLines(3)[0], QStringLiteral("10.0.0.4"));
}

// Entries appended below the viewport are laid out together a moment later;
// then they are reachable like any other: scroll range, place, click.
void TestDeviceList::entriesBelowTheViewportJoinTheScrollRange()
{
    auto list = DesignedList();
    QVERIFY(list);
    // Twelve entries of 128 pixels each exceed the viewport several times over.
    for (int i = 0; i < 12; ++i)
        list->AddDeviceEntry(FullSummary("10.0.0." + std::to_string(i)));
    QCOMPARE(list->Entries().rowCount(), 12);
    QScrollBar* bar = list->verticalScrollBar();
    // QTRY_COMPARE polls because entries below the viewport are laid out later; the expected
    // maximum is 1536 - 276 = 1260.
    QTRY_COMPARE(bar->maximum(), 12 * 128 - list->viewport()->height());

    bar->setValue(bar->maximum());
    const QRect last = list->visualRect(list->Entries().index(11));
    // At maximum scroll the last entry's bottom meets the viewport's bottom, so its top is 276 -
    // 128 = 148.
    QCOMPARE(last, QRect(0, list->viewport()->height() - 128, list->viewport()->width(), 128));
    // (200, 30) lies in the text column, away from the device picture, which does not select.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.topLeft() + QPoint(200, 30));
    QCOMPARE(SelectedRow(*list), 11);
}

void TestDeviceList::scrollingMovesAnEntryOrAViewport_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("notches");  // wheel only
    QTest::addColumn<int>("moved");    // 0: one viewport
    // One notch (an angle delta of 120) scrolls exactly one 128-pixel entry; a negative delta
    // scrolls down.
    QTest::newRow("wheel notch down") << "wheel" << -1 << 128;
    QTest::newRow("wheel notch up") << "wheel" << 1 << -128;
    QTest::newRow("two notches") << "wheel" << -2 << 256;
    QTest::newRow("scroll bar arrow down") << "arrow down" << 0 << 128;
    QTest::newRow("scroll bar arrow up") << "arrow up" << 0 << -128;
    // A page step equals the viewport height, 276, which the test reads at run time.
    QTest::newRow("page down") << "page down" << 0 << 0;
}

// From the middle of twenty entries, so that nothing stops at an end.
void TestDeviceList::scrollingMovesAnEntryOrAViewport()
{
    QFETCH(QString, input);
    QFETCH(int, notches);
    QFETCH(int, moved);
    auto list = DesignedList();
    QVERIFY(list);
    for (int i = 0; i < 20; ++i)
        list->AddDeviceEntry(FullSummary("10.0.0." + std::to_string(i)));
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    // 1280 leaves room both ways: 1280 - 256 stays above 0 and 1280 + 276 stays below the maximum
    // of 20 * 128 - 276 = 2284.
    bar->setValue(10 * 128);
    const int start = bar->value();
    const int viewport = list->viewport()->height();

    if (input == u"wheel") {
        // A notch at a time, as a wheel sends them.
        for (int notch = 0; notch < qAbs(notches); ++notch) {
            const QPointF at = QRectF(list->viewport()->rect()).center();
            // Only the angle delta is given (no pixel delta), matching a classic wheel notch, not
            // inverted.
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
        }
    } else if (input == u"page down") {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else {
        // The single step on the scroll bar must equal one entry height, like a wheel notch.
        bar->triggerAction(input == u"arrow down" ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    }
    QCOMPARE(bar->value() - start, moved == 0 ? viewport : moved);
}

void TestDeviceList::clickSelectsExceptOnDevicePicture()
{
    auto list = DesignedList();
    QVERIFY(list);
    list->AddDeviceEntry(FullSummary("10.0.0.1"));
    list->AddDeviceEntry(FullSummary("10.0.0.2"));
    QCoreApplication::processEvents();
    QWidget* viewport = list->viewport();
    QSignalSpy clicks(list.get(), &QAbstractItemView::clicked);

    // For the 34 x 34 picture at (3, 47), QRect::center() gives (19, 63) in entry coordinates.
    const QPoint pictureCentre = LayOutEntry(viewport->width()).devicePicture.center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOfEntry(*list, 1, pictureCentre));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOfEntry(*list, 1, {20, 8}));  // picture band, above the ball
    QCOMPARE(SelectedRow(*list), -1);
    // No clicked signal either: a click on the picture is swallowed entirely, not just left
    // unselected.
    QCOMPARE(clicks.count(), 0);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOfEntry(*list, 1, {45, 64}));  // the gap beside the picture
    QCOMPARE(SelectedRow(*list), 1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOfEntry(*list, 0, {200, 30}));
    QCOMPARE(SelectedRow(*list), 0);
    // Clicking row 1's picture again leaves row 0 selected, and exactly one index stays selected.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOfEntry(*list, 1, pictureCentre));
    QCOMPARE(SelectedRow(*list), 0);
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);
}

void TestDeviceList::arrowKeysMoveSelection()
{
    auto list = DesignedList();
    QVERIFY(list);
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        list->AddDeviceEntry(FullSummary(ip));
    QCoreApplication::processEvents();
    // Focus goes to the list so the key clicks reach it; the mouse click then makes row 0 current,
    // which Down moves from.
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CentreOfEntry(*list, 0, {200, 30}));
    QTest::keyClick(list.get(), Qt::Key_Down);
    QCOMPARE(SelectedRow(*list), 1);
    QTest::keyClick(list.get(), Qt::Key_Down);
    QCOMPARE(SelectedRow(*list), 2);
    QTest::keyClick(list.get(), Qt::Key_Up);
    QCOMPARE(SelectedRow(*list), 1);
}

void TestDeviceList::clearEmptiesAndSelectsNothing()
{
    auto list = DesignedList();
    QVERIFY(list);
    QSignalSpy removals(&list->Entries(), &QAbstractItemModel::rowsRemoved);
    // Clearing an already empty list must not signal a removal.
    list->Clear();
    QCOMPARE(removals.count(), 0);

    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        list->AddDeviceEntry(FullSummary(ip));
    QCoreApplication::processEvents();
    list->selectionModel()->select(list->Entries().index(2), QItemSelectionModel::ClearAndSelect);
    // The scroll position is moved away from 0 so the later check proves Clear resets it.
    list->verticalScrollBar()->setValue(100);

    list->Clear();
    QCoreApplication::processEvents();
    QCOMPARE(list->Entries().rowCount(), 0);
    QCOMPARE(SelectedRow(*list), -1);
    QVERIFY(!list->verticalScrollBar()->isVisible());

    list->AddDeviceEntry(SampleSummary());
    QCoreApplication::processEvents();
    QCOMPARE(list->Entries().rowCount(), 1);
    // The new entry at top 0 shows the scroll position went back to the start.
    QCOMPARE(list->visualRect(list->Entries().index(0)).top(), 0);
    // A new entry after Clear is not selected automatically.
    QCOMPARE(SelectedRow(*list), -1);
}

// The bound holds whichever way an entry comes, the sample's way included:
// the entry that fills the list is kept, the next ones are not, and a
// cleared list takes entries again.
void TestDeviceList::fullListTakesNoMoreUntilCleared()
{
    TDeviceList list;
    list.HoldAppends();  // one insertion for the lot, as a burst of replies makes
    // MaxEntries - 1 entries, so the next append fills the list exactly.
    for (std::size_t i = 1; i < TDeviceListModel::MaxEntries; ++i)
        list.AddDeviceEntry(FullSummary("10.0.0.1"));
    list.AddDeviceEntry(FullSummary("10.0.0.2"));
    // Rejected while appends are held, and the sample entry after release is rejected too.
    list.AddDeviceEntry(FullSummary("10.0.0.3"));
    list.ReleaseAppends();
    list.AddDeviceEntry(SampleSummary());
    const int bound = int(TDeviceListModel::MaxEntries);
    QCOMPARE(list.Entries().rowCount(), bound);
    QVERIFY(list.Entries().IsFull());
    QCOMPARE(list.Entries().DisplayedLines(bound - 1)[0], QStringLiteral("10.0.0.2"));

    list.Clear();
    QVERIFY(!list.Entries().IsFull());
    list.AddDeviceEntry(FullSummary("10.0.0.4"));
    QCOMPARE(list.Entries().rowCount(), 1);
    QCOMPARE(list.Entries().DisplayedLines(0)[0], QStringLiteral("10.0.0.4"));
}

void TestDeviceList::textIsDrawnLiterally_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<int>("frames");  // a control character's mark is framed: a few pixels more
    QTest::newRow("bold markup") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b>") << 0;
    QTest::newRow("image markup") << QByteArray("<img src=\":/icon.png\">") << QStringLiteral("<img src=\":/icon.png\">") << 0;
    QTest::newRow("entity and mnemonic") << QByteArray("&amp;&x") << QStringLiteral("&amp;&x") << 0;
    // The explicit length 7 keeps the embedded NUL; the drawn form shows control characters in
    // caret notation.
    QTest::newRow("NUL inside") << QByteArray("AB\0CDEF", 7) << QStringLiteral("AB^@CDEF") << 1;
    QTest::newRow("line break inside") << QByteArray("AB\nCDEF") << QStringLiteral("AB^JCDEF") << 1;
}

void TestDeviceList::textIsDrawnLiterally()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, drawn);
    QFETCH(int, frames);
    auto list = DesignedList();
    QVERIFY(list);
    TDeviceSummary summary = SampleSummary();
    // std::string carries its length, so the NUL survives into the summary.
    summary.info2 = name.toStdString();
    list->AddDeviceEntry(summary);
    // The entry keeps the text as it came, NUL included.
    QCOMPARE(list->Entries().DisplayedLines(0)[2], QString::fromUtf8(name));

    const auto [left, right] = InkColumns(Grab(*list), FirstEntryBand(*list, CustomItem::Info2));
    const int advance = QFontMetrics(TemplateFont(CustomItem::Info2)).horizontalAdvance(drawn);
    // Ink must begin within 2 pixels of the text column at x 53, so markup and entities are not
    // interpreted.
    QVERIFY2(left >= 53 && left <= 55, qPrintable(QStringLiteral("ink starts at %1").arg(left)));
    const int end = right + 1 - 53;
    // The drawn width may fall 3 short or run 3 over, plus 8 per framed mark: for an advance of 60
    // and one frame, 57 to 71 passes.
    QVERIFY2(end >= advance - 3 && end <= advance + 8 * frames + 3,
             qPrintable(QStringLiteral("ink ends at %1, the literal text at %2").arg(right + 1).arg(53 + advance)));
}

void TestDeviceList::longLineRunsToViewportEdge()
{
    auto list = DesignedList();
    QVERIFY(list);
    TDeviceSummary summary = SampleSummary();
    // 200 'W's are far wider than the 291-pixel text column.
    summary.info5 = std::string(200, 'W');
    list->AddDeviceEntry(summary);
    const int viewportRight = list->viewport()->width() - 1;
    // An ellipsis or a clip at the text column would leave the last 3 columns empty.
    QCOMPARE(InkColumns(Grab(*list), FirstEntryBand(*list, CustomItem::Info5)).second, viewportRight);
    // The overflowing line must not make the view scroll sideways.
    QCOMPARE(list->horizontalScrollBar()->isVisible(), false);
}

void TestDeviceList::devicePictureDrawnWhereLayoutSays()
{
    auto list = DesignedList();
    QVERIFY(list);
    list->AddDeviceEntry(FullSummary("10.0.0.1"));
    const QImage image = Grab(*list);
    const QRect picture = LayOutEntry(list->viewport()->width()).devicePicture;

    // Opaque blue over the whole picture, with the gloss at its upper left.
    for (const QPoint& p : {picture.topLeft(), picture.bottomRight(), picture.center()}) {
        // Each sampled point needs blue at least 60 above red, showing the whole square is
        // painted.
        const QColor colour = image.pixelColor(p);
        QVERIFY2(colour.blue() > colour.red() + 60, qPrintable(colour.name()));
    }
    const QColor top = image.pixelColor(picture.center().x(), picture.top());
    const QColor bottom = image.pixelColor(picture.center().x(), picture.bottom());
    // The top being darker than the bottom shows a vertical gradient across the picture.
    QVERIFY(top.lightness() < bottom.lightness());
    // 11 pixels in from the top-left lies on the gloss, which must be light.
    const QColor gloss = image.pixelColor(picture.topLeft() + QPoint(11, 11));
    QVERIFY2(gloss.lightness() > 170, qPrintable(gloss.name()));

    // Above and below the picture, and between it and the text column (where
    // `icon` would take room if it were not hidden), nothing is drawn.
    QCOMPARE(InkColumns(image, QRect(3, 3, 34, 44)).first, -1);
    // y 81 to 124 lies between the picture's bottom (80) and the image band's end.
    QCOMPARE(InkColumns(image, QRect(3, 81, 34, 44)).first, -1);
    // x 37 to 52 is the gap from the picture's right edge to the text column at 53.
    QCOMPARE(InkColumns(image, QRect(37, 0, 16, 128)).first, -1);
    const int nrIpInk = InkColumns(image, FirstEntryBand(*list, CustomItem::NrIp)).first;
    // The first line's ink must start at the text column, not shifted by the hidden icon.
    QVERIFY2(nrIpInk >= 53 && nrIpInk <= 55, qPrintable(QString::number(nrIpInk)));
}

void TestDeviceList::picturesAreBuiltIn()
{
    // Runs before the ":/" paths are read, so the images below load from the built-in resources.
    InitQuorvelResources();
    const QImage device(QStringLiteral(":/device.png"));
    const QImage icon(QStringLiteral(":/icon.png"));
    QCOMPARE(device.size(), QSize(16, 16));
    QCOMPARE(icon.size(), QSize(32, 32));
    // Every pixel of both pictures must be fully opaque.
    for (const QImage& picture : {device, icon}) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(qAlpha(picture.pixel(x, y)), 255);
    }
    // The brightest spot of the device picture is its gloss near (5, 5).
    const QColor gloss = device.pixelColor(5, 5);
    // The gloss must be bright and lean toward blue, not red.
    QVERIFY2(gloss.lightness() > 200 && gloss.blue() >= gloss.red(), qPrintable(gloss.name()));
}

void TestDeviceList::entriesExposeTheirLinesToAccessibility()
{
    auto list = DesignedList();
    QVERIFY(list);
    TDeviceSummary summary = FullSummary("10.0.0.1");
    // The explicit length keeps the NUL between 'v' and 'x'.
    summary.info1 = std::string("v\0x", 3);
    list->AddDeviceEntry(summary);
    list->AddDeviceEntry(SampleSummary());
    QCoreApplication::processEvents();

    // The view's accessible children may include more than entries, so the texts are searched
    // rather than indexed.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list.get());
    QVERIFY(view);
    QStringList texts;
    for (int i = 0; i < view->childCount(); ++i)
        texts.append(view->child(i)->text(QAccessible::Name));
    QStringList first = list->Entries().DisplayedLines(0);
    // Screen readers get the NUL as "^@", while the model keeps the raw character.
    first[1] = QStringLiteral("v^@x");
    // An entry's accessible name is its displayed lines joined with line breaks.
    QVERIFY2(texts.contains(first.join(QLatin1Char('\n'))), qPrintable(texts.join(QLatin1String(" | "))));
    QVERIFY(texts.contains(SampleLines.join(QLatin1Char('\n'))));
}

// The list in the look whose measures the design gives, on every platform.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Set before any widget exists so every test's list takes this look's frame and 16-wide scroll
    // bar; QApplication takes ownership of the style.
    QApplication::setStyle(new TWindows10Look);
    TestDeviceList test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_device_list.moc"
