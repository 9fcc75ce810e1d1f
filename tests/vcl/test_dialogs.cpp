// The real message boxes and file-open dialog: how a confirmation ends, and the dialog's name filters.
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/OpenDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the box once its own loop runs, as the user would.
void whenShown(const std::function<void(QMessageBox&)>& act)
{
    // Has to be set up before the call that shows the box, since that call blocks. The timer then
    // fires inside the box's own event loop, every 10 ms, until a visible message box is the
    // active modal widget.
    auto* poll = new QTimer;
    // Both are captured by value, because the timer outlives this function call.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            // Stopped before act runs, so that it cannot fire again if act processes events. It is
            // released by deleteLater because it is still in the middle of emitting its own
            // signal.
            poll->stop();
            poll->deleteLater();
            act(*box);
        }
    });
    poll->start(10);
}

TEST(Confirmation, TellsItsButtonsFromItsWindowsCloseButton)
{
    const struct {
        const char* how;
        std::function<void(QMessageBox&)> end;
        // Esc counts as No, while closing the window has an answer of its own, so callers can tell
        // a refusal from a dismissal.
        vcl::Answer answer;
    } cases[] = {
        {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, vcl::Answer::Yes},
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, vcl::Answer::No},
        {"Enter takes the default", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, vcl::Answer::Yes},
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, vcl::Answer::No},
        {"close button", [](QMessageBox& box) { box.close(); }, vcl::Answer::Closed},
    };
    vcl::QtMessageDialogs dialogs;
    for (const auto& c : cases) {
        // Armed anew for each case, as the timer is used up by the first box it finds.
        whenShown(c.end);
        EXPECT_EQ(dialogs.confirm("Load this playlist?"), c.answer) << c.how;
    }
}

// Each box the program shows belongs to the main window: a titled dialog with a close button, transient for the
// window (so that the desktop keeps it over the window and places it there), and modal to it alone.
TEST(MessageBoxes, AreTitledDialogsOfTheirOwner)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.show();
    // The owner needs its native window before any box is shown. Without one, windowHandle() would
    // be null and a box with no transient parent would pass the last check below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    vcl::QtMessageDialogs dialogs;
    dialogs.setOwner(&owner);

    // The defaults differ from the expected values, so a box that was not looked at fails:
    // Qt::Widget is not Qt::Dialog, and NonModal is not WindowModal.
    struct Seen {
        QString title;
        Qt::WindowType type = Qt::Widget;
        Qt::WindowFlags flags;
        Qt::WindowModality modality = Qt::NonModal;
        QWindow* transientParent = nullptr;
    };
    const struct {
        const char* title;
        std::function<void()> show;
    } cases[] = {
        {"Confirm", [&] { dialogs.confirm("Save the current Tunzellist?"); }},
        {"Error", [&] { dialogs.showError("Having trouble playing song."); }},
        {"Vivarido", [&] { dialogs.showErrorReport("Vivarido", "Cannot create file /x/tunzel.msl."); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Seen seen;
        whenShown([&](QMessageBox& box) {
            // Copied while the box is on screen, because the expectations run only after the
            // blocking call has returned.
            seen = {box.windowTitle(), box.windowType(), box.windowFlags(), box.windowModality(),
                    box.windowHandle() ? box.windowHandle()->transientParent() : nullptr};
            box.close();
        });
        c.show();
        EXPECT_EQ(seen.title.toStdString(), c.title);
        EXPECT_EQ(seen.type, Qt::Dialog);
        EXPECT_TRUE(seen.flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_EQ(seen.transientParent, owner.windowHandle());
    }
}

TEST(OpenDialogFilters, ShowDescriptionsAndMatchEveryLetterEitherWay)
{
    // Descriptions and pattern lists alternate between the bars, so six parts make three filters.
    // Patterns are split at semicolons, with or without a space after them.
    const QStringList filters = vcl::nameFilters(
        "Music and Audio Files|*.MID; *.WAV; *.MP3;*.ASF;*.WMA;*.KAR|Vivarido Playlist|*.MSL|All Files|*.*");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Music and Audio Files (")));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("Vivarido Playlist (")));
    // The pattern *.* turns into a plain *, since as a wildcard it would demand a period and hide
    // names such as README.
    EXPECT_EQ(filters[2], QStringLiteral("All Files (*)"));

    // The patterns inside the brackets, matched as the dialog matches them, and case-sensitively as
    // file systems here are.
    const auto matches = [&](int filter, const QString& name) {
        // Takes what follows the first bracket and drops the closing one: "All Files (*)" gives
        // "*".
        const QString patterns = filters[filter].section(QLatin1Char('('), 1).chopped(1);
        for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"Song.Mp3", "SONG.MP3", "song.mp3", "a.wAv", "b.Mid", "karaoke.KaR", "x.asf", "y.Wma"})
        EXPECT_TRUE(matches(0, QString::fromLatin1(name))) << name;
    // A wildcard made by fromWildcard has to match the whole name, so "song.mp3.txt" is refused
    // although it contains ".mp3".
    for (const char* name : {"song.mp4", "song.mp3.txt", "list.msl"})
        EXPECT_FALSE(matches(0, QString::fromLatin1(name))) << name;
    EXPECT_TRUE(matches(1, QStringLiteral("Party.Msl")));
    EXPECT_TRUE(matches(2, QStringLiteral("README")));
}

}  // namespace
