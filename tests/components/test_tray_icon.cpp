// The notification-area icon component against the recording shell: its requests, its mouse codes and menu.
#include "components/cmpTrayIcon.h"
#include "fakes/RecordingShell.h"
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPixmap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using shell::NIF_ICON;
using shell::NIF_MESSAGE;
using shell::NIF_TIP;
using shell::NIM_ADD;
using shell::NIM_DELETE;
using shell::NIM_MODIFY;

// Drives TTrayIcon against a recording shell in both directions. Outgoing, a script writes
// properties and the requests it caused, including those of destruction, are compared in order
// with an expected list. Incoming, mouse codes are posted through the shell to the component's
// hidden window, and a log of fired events, opened menus and run items is compared. Pictures are
// compared by cache key, so a script and its expectation must share the same QIcon objects.
constexpr unsigned kAll = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// Each call paints a new pixmap and so gets a new cache key, even for the same colour. Copies of
// the returned icon keep the key, which is what the requests are compared by.
QIcon picture(Qt::GlobalColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The pictures a script works with: the application's icon, a stored one and another.
struct Pictures {
    QIcon application = picture(Qt::darkCyan);
    QIcon stored = picture(Qt::yellow);
    QIcon other = picture(Qt::magenta);
};

// The id is the component's Tag, which is 0 unless a script changes it.
NotifyRequest add(const QIcon& icon, const QString& tip, int id = 0)
{
    return {NIM_ADD, id, kAll, WM_TRAYNOTIFY, icon.cacheKey(), tip};
}
// The flags name the field that changed, but the request still carries both the current picture's
// key and the current tip.
NotifyRequest modify(unsigned flags, const QIcon& icon, const QString& tip, int id = 0)
{
    return {NIM_MODIFY, id, flags, WM_TRAYNOTIFY, icon.cacheKey(), tip};
}
// A delete carries no picture, hence the key 0, yet it keeps the full flags and the current tip.
NotifyRequest remove(const QString& tip, int id = 0)
{
    return {NIM_DELETE, id, kAll, WM_TRAYNOTIFY, 0, tip};
}

const QString kHint = QStringLiteral("VIVARIDO");

// One script with the requests it must cause. The expectation is a function because cache keys
// exist only once the fixture has made its pictures; the table itself is built during static
// initialisation, too early for a QPixmap. iconsLeft counts the icons the shell still shows after
// the component is destroyed.
struct RequestCase {
    const char* name;
    // Acts on the component; the component is destroyed after it.
    std::function<void(TTrayIcon&, const Pictures&)> script;
    std::function<std::vector<NotifyRequest>(const Pictures&)> expected;
    std::size_t iconsLeft;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c)
{
    return out << c.name;
}

QString repeated(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

const RequestCase kRequestCases[] = {
    {"ProgramLoadingOrder",
     [](TTrayIcon& tray, const Pictures& p) {
         QMenu menu;
         vcl::LayoutReading reading;
         reading.add(&tray);
         // Assigning through the reference bypasses SetIcon, so nothing is sent here; SetIcon on a
         // disabled component would send a delete.
         tray.Icon() = p.stored;
         tray.SetEnabled(true);
         tray.SetHint(kHint);
         tray.SetPopupMenu(&menu);
         tray.SetAutoShow(true);
         reading.finish();
         // The menu is local to this script and the component outlives it, so it is detached
         // first.
         tray.SetPopupMenu(nullptr);
     },
     [](const Pictures& p) {
         // The add has an empty tip because the hint is written after Enabled; the hint then
         // follows as a modify, and destruction sends the delete.
         return std::vector{add(p.stored, QString()), modify(NIF_TIP, p.stored, kHint), remove(kHint)};
     },
     0},
    {"HintBeforeEnabled",
     [](TTrayIcon& tray, const Pictures&) {
         // A hint written while disabled sends a delete that already carries the new tip, so this
         // script yields delete, add and the final delete.
         tray.SetHint(kHint);
         tray.SetEnabled(true);
     },
     [](const Pictures& p) { return std::vector{remove(kHint), add(p.application, kHint), remove(kHint)}; }, 0},
    {"UnchangedWritesSendNothing",
     [](TTrayIcon& tray, const Pictures& p) {
         // False and the empty hint are the starting values, so these two writes change nothing,
         // just like the repeated true and the icon handed back to itself below.
         tray.SetEnabled(false);
         tray.SetHint(QString());
         tray.SetEnabled(true);
         tray.SetEnabled(true);
         tray.SetIcon(tray.Icon());
         tray.Icon() = p.other;  // a picture changed in place is not sent
         tray.SetPopupMenu(nullptr);
         tray.SetAutoShow(false);
     },
     [](const Pictures& p) { return std::vector{add(p.application, QString()), remove(QString())}; }, 0},
    {"IconAndHintWhileShownAreModifiesOfTheirFieldOnly",
     [](TTrayIcon& tray, const Pictures& p) {
         tray.SetEnabled(true);
         tray.SetIcon(p.other);
         tray.SetHint(kHint);
     },
     [](const Pictures& p) {
         // The second modify flags just the tip, but its picture key is already that of the icon
         // set before it.
         return std::vector{add(p.application, QString()), modify(NIF_ICON, p.other, QString()),
                            modify(NIF_TIP, p.other, kHint), remove(kHint)};
     },
     0},
    {"WritesWhileDisabledSendADeleteAndDestructionSendsNothing",
     [](TTrayIcon& tray, const Pictures& p) {
         // Each of the two writes sends a delete, the first still with the empty tip. Destruction
         // adds none, since the icon was not enabled.
         tray.SetIcon(p.other);
         tray.SetHint(kHint);
     },
     [](const Pictures&) { return std::vector{remove(QString()), remove(kHint)}; }, 0},
    {"DisablingRemovesAndReEnablingAddsTheCurrentPictureAndTip",
     [](TTrayIcon& tray, const Pictures& p) {
         tray.SetEnabled(true);
         tray.SetEnabled(false);
         tray.SetIcon(p.other);
         tray.SetHint(kHint);
         tray.SetEnabled(true);
     },
     [](const Pictures& p) {
         // In order: enable, disable, the picture and the hint written while disabled, enable
         // again, destruction. Only the second add shows the new picture and tip.
         return std::vector{add(p.application, QString()), remove(QString()), remove(QString()), remove(kHint),
                            add(p.other, kHint), remove(kHint)};
     },
     0},
    {"AChangedTagNamesAnotherIconAndMissesTheShownOne",
     [](TTrayIcon& tray, const Pictures&) {
         tray.SetEnabled(true);
         // Changing the tag sends nothing by itself, but later requests carry id 5. The final
         // delete therefore does not match the icon added under id 0, and one icon stays in the
         // shell.
         tray.SetTag(5);
         tray.SetHint(kHint);
     },
     [](const Pictures& p) {
         return std::vector{add(p.application, QString()), modify(NIF_TIP, p.application, kHint, 5), remove(kHint, 5)};
     },
     1},
    {"AHintOf63CharactersShowsWhole",
     [](TTrayIcon& tray, const Pictures&) {
         tray.SetHint(repeated('a', 63));
         tray.SetEnabled(true);
     },
     [](const Pictures& p) {
         return std::vector{remove(repeated('a', 63)), add(p.application, repeated('a', 63)),
                            remove(repeated('a', 63))};
     },
     0},
    {"AHintOf64CharactersIsCutTo63",
     [](TTrayIcon& tray, const Pictures&) {
         tray.SetEnabled(true);
         // 64 characters, one over the limit, so the closing c is dropped.
         tray.SetHint(repeated('b', 63) + QLatin1Char('c'));
     },
     [](const Pictures& p) {
         return std::vector{add(p.application, QString()), modify(NIF_TIP, p.application, repeated('b', 63)),
                            remove(repeated('b', 63))};
     },
     0},
    {"ALongHintIsNotCutInsideACharacterPair",
     [](TTrayIcon& tray, const Pictures&) {
         tray.SetEnabled(true);
         // 62 letters and a surrogate pair make 64 units. Cutting at 63 would leave half a pair,
         // so the whole note goes and 62 units remain.
         tray.SetHint(repeated('d', 62) + QString::fromUtf8("\xF0\x9F\x8E\xB5"));  // a note, two UTF-16 units
     },
     [](const Pictures& p) {
         return std::vector{add(p.application, QString()), modify(NIF_TIP, p.application, repeated('d', 62)),
                            remove(repeated('d', 62))};
     },
     0},
    {"NothingReachesTheShellInDesignState",
     [](TTrayIcon& tray, const Pictures& p) {
         tray.SetDesigning(true);
         tray.SetEnabled(true);
         tray.SetHint(kHint);
         tray.SetIcon(p.other);
     },
     [](const Pictures&) { return std::vector<NotifyRequest>{}; }, 0},
};

class TrayIconRequests : public ::testing::TestWithParam<RequestCase> {
protected:
    // The component takes the application's icon when it is constructed, so this must be set
    // before the test body creates it. The setting is global, which is why TearDown clears it.
    void SetUp() override { QApplication::setWindowIcon(pictures.application); }
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }

    Pictures pictures;
    RecordingShell shell;
};

TEST_P(TrayIconRequests, SendTheRequestsInOrder)
{
    QObject owner;
    auto* tray = new TTrayIcon(&owner, shell);
    EXPECT_TRUE(shell.requests().empty()) << "construction sends nothing";

    GetParam().script(*tray, pictures);
    // Deleted by hand so that the requests of the destructor are recorded before the comparison.
    delete tray;

    EXPECT_EQ(shell.requests(), GetParam().expected(pictures));
    EXPECT_EQ(shell.shownIcons(), GetParam().iconsLeft);
    for (auto* window : shell.windows()) {
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(window, shell.windows().front()) << "every request names the component's hidden window";
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, TrayIconRequests, ::testing::ValuesIn(kRequestCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TrayIconProperties, StartAsConstructedAndReadBackWhatWasWritten)
{
    RecordingShell shell;
    const QIcon application = picture(Qt::darkCyan);
    QApplication::setWindowIcon(application);
    TTrayIcon tray(nullptr, shell);
    // Clearing the global icon before the checks proves that the component kept its own copy from
    // construction.
    QApplication::setWindowIcon(QIcon());

    EXPECT_EQ(tray.Icon().cacheKey(), application.cacheKey());
    EXPECT_FALSE(tray.Enabled());
    EXPECT_TRUE(tray.Hint().isEmpty());
    EXPECT_EQ(tray.PopupMenu(), nullptr);
    EXPECT_TRUE(tray.AutoShow());

    QMenu menu;
    tray.SetPopupMenu(&menu);
    tray.SetHint(kHint);
    tray.SetAutoShow(false);
    EXPECT_EQ(tray.PopupMenu(), &menu);
    EXPECT_EQ(tray.Hint(), kHint);
    EXPECT_FALSE(tray.AutoShow());
}

// A notification area that draws the menu itself (a D-Bus tray) learns it from the shell; no request goes out.
TEST(TrayIconMenu, IsNamedToTheShellUnderTheIconsNameWhenItChanges)
{
    RecordingShell shell;
    QObject owner;
    QMenu menu;
    QMenu other;
    auto* tray = new TTrayIcon(&owner, shell);
    tray->SetEnabled(true);
    vcl::MessageWindow* window = shell.windows().at(0);

    tray->SetPopupMenu(&menu);
    tray->SetPopupMenu(&menu);
    tray->SetTag(3);
    tray->SetPopupMenu(&other);
    tray->SetPopupMenu(nullptr);
    tray->SetDesigning(true);
    tray->SetPopupMenu(&menu);

    // Writing the same menu twice names it once, and the new tag is used from the next change on,
    // not announced by itself. Detaching is named as a null menu. In design state nothing is told,
    // though the property still takes the value.
    EXPECT_EQ(shell.iconMenus(),
              (std::vector<IconMenu>{{window, 0, &menu}, {window, 3, &other}, {window, 3, nullptr}}));
    EXPECT_EQ(shell.requests().size(), 1u) << "naming the menu sends no request";
    EXPECT_EQ(tray->PopupMenu(), &menu);
    // Locals are destroyed in reverse order, so without this the menus would be gone before the
    // component.
    delete tray;
}

// Mouse codes arrive as the shell posts them and reach the component through its hidden window.
class TrayIconMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        tray = new TTrayIcon(&owner, shell);
        tray->OnMouseMove = logger("move");
        tray->OnLeftBtnClick = logger("left");
        tray->OnLeftBtnDblClick = logger("double");
        tray->OnRightBtnClick = logger("right");
        for (const char* text : {"Show Player", "Pause", "Next", "Quit"}) {
            QAction* item = menu.addAction(QString::fromLatin1(text));
            // An exception must not escape through a Qt signal, so the slot body runs inside
            // vcl::guarded.
            QObject::connect(item, &QAction::triggered, item,
                             [this, text] { vcl::guarded([&] { log.push_back(std::string("item ") + text); }); });
        }
        shell.setCursorPos({120, 340});
        tray->SetPopupMenu(&menu);
        tray->SetEnabled(true);
    }

    // Also checks that the event's sender is the component. The name is captured by value because
    // the handler outlives this call.
    TTrayIcon::TNotifyEvent logger(std::string name)
    {
        return [this, name](QObject* sender) {
            EXPECT_EQ(sender, tray);
            log.push_back(name);
        };
    }

    // Posts the codes to the shown icon and lets the loop deliver them.
    void mouse(const std::vector<std::intptr_t>& codes)
    {
        for (auto code : codes)
            shell.mouse(code);
        QCoreApplication::processEvents();
    }

    // Logs the opened menu's default item (the one drawn bold), then picks the item numbered `pick` (none if negative).
    void whileMenuOpen(int pick = -1)
    {
        // The callback is only stored here and runs when a right click opens the menu, so this
        // must be called before the codes are posted.
        shell.whileMenuOpen([this, pick](QMenu& opened) {
            QAction* shown = opened.defaultAction();
            log.push_back("menu default=" + (shown ? shown->text().toStdString() : std::string("none")));
            if (pick >= 0)
                opened.actions().at(pick)->trigger();
        });
    }

    // Declaration order matters: the dialogs must exist before the application that is built on
    // them, and the shell must outlive the owner handed to the component.
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    RecordingShell shell;
    QObject owner;
    QMenu menu;
    TTrayIcon* tray = nullptr;
    std::vector<std::string> log;
};

struct MouseCase {
    const char* name;
    std::vector<std::intptr_t> codes;
    std::function<void(TTrayIcon&, QMenu&)> setup;
    int pick;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const MouseCase& c)
{
    return out << c.name;
}

// A named function that does nothing, because calling an empty std::function would throw.
void noSetup(TTrayIcon&, QMenu&) {}

// The event is logged before the menu action. A double click as the shell reports it, 0x201,
// 0x202, 0x203, 0x202, gives left, then double and the first item; 0x202 adds nothing. Opening by
// right click does not need AutoShow, which decides the default item and whether a double click
// runs the first one.
const MouseCase kMouseCases[] = {
    {"MoveFiresOnMouseMove", {0x200}, noSetup, -1, {"move"}},
    {"LeftDownFiresOnLeftBtnClick", {0x201}, noSetup, -1, {"left"}},
    {"DoubleClickFiresTheEventThenRunsTheFirstItem", {0x203}, noSetup, -1, {"double", "item Show Player"}},
    {"DoubleClickAsTheShellReportsIt", {0x201, 0x202, 0x203, 0x202}, noSetup, -1,
     {"left", "double", "item Show Player"}},
    {"DoubleClickWithoutAutoShowRunsNoItem", {0x203}, [](TTrayIcon& t, QMenu&) { t.SetAutoShow(false); }, -1,
     {"double"}},
    {"DoubleClickWithoutMenuOnlyFiresTheEvent", {0x203}, [](TTrayIcon& t, QMenu&) { t.SetPopupMenu(nullptr); }, -1,
     {"double"}},
    {"DoubleClickOnAnEmptyMenuOnlyFiresTheEvent", {0x203}, [](TTrayIcon&, QMenu& m) { m.clear(); }, -1, {"double"}},
    {"DoubleClickDoesNotRunADisabledFirstItem", {0x203},
     [](TTrayIcon&, QMenu& m) { m.actions().at(0)->setEnabled(false); }, -1, {"double"}},
    {"RightClickOpensTheMenuWithTheFirstItemAsDefault", {0x204}, noSetup, -1,
     {"right", "menu default=Show Player"}},
    {"RightClickRunsThePickedItem", {0x204}, noSetup, 2, {"right", "menu default=Show Player", "item Next"}},
    {"RightClickWithoutAutoShowLeavesTheDefaultAlone", {0x204},
     [](TTrayIcon& t, QMenu& m) {
         // With AutoShow off the default set here, Quit at index 3, must survive; with it on the
         // first item would replace it.
         t.SetAutoShow(false);
         m.setDefaultAction(m.actions().at(3));
     },
     -1, {"right", "menu default=Quit"}},
    {"RightClickWithoutMenuOnlyFiresTheEvent", {0x204}, [](TTrayIcon& t, QMenu&) { t.SetPopupMenu(nullptr); }, -1,
     {"right"}},
    {"RightClickOpensAnEmptyMenuWithNoDefault", {0x204}, [](TTrayIcon&, QMenu& m) { m.clear(); }, -1,
     {"right", "menu default=none"}},
    {"OtherCodesDoNothing", {0x202, 0x205, 0x206, 0x207, 0x208, 0x209, 0x20A, 0}, noSetup, -1, {}},
};

class TrayIconMouseCodes : public TrayIconMouse, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(TrayIconMouseCodes, FireTheirEventFirstThenTheMenuAction)
{
    // Runs after the fixture has attached the menu and enabled the icon, so a case can undo
    // either.
    GetParam().setup(*tray, menu);
    whileMenuOpen(GetParam().pick);
    mouse(GetParam().codes);

    EXPECT_EQ(log, GetParam().expected);
    for (const auto& popup : shell.popups()) {
        EXPECT_EQ(popup.menu, &menu);
        EXPECT_EQ(popup.at, QPoint(120, 340)) << "the menu opens at the mouse pointer";
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, TrayIconMouseCodes, ::testing::ValuesIn(kMouseCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TrayIconMouse, OtherMessagesGetTheDefaultAnswerAndTheIdentifierIsNotLookedAt)
{
    vcl::MessageWindow* window = shell.windows().at(0);
    // The last argument is a valid left-click code, so only the message number can be the reason
    // that nothing fires.
    EXPECT_EQ(window->send(0x10, 0, 0x201), 0);
    EXPECT_EQ(window->send(WM_TRAYNOTIFY + 1, 0, 0x201), 0);
    EXPECT_TRUE(log.empty());

    // The icon was added under id 0, yet 99 still fires the event.
    EXPECT_EQ(window->send(WM_TRAYNOTIFY, 99, 0x201), 0);
    EXPECT_EQ(log, std::vector<std::string>{"left"});
}

TEST_F(TrayIconMouse, AnErrorInAHandlerReachesTheDefaultReportAndEndsOnlyThatMessage)
{
    tray->OnLeftBtnDblClick = [](QObject*) { throw vcl::Exception("Tray handler failed"); };
    // Null receiver and slot cut every connection of this signal, removing the fixture's logging
    // before the throwing slot is attached.
    QObject::disconnect(menu.actions().at(0), &QAction::triggered, nullptr, nullptr);
    QObject::connect(menu.actions().at(0), &QAction::triggered, &menu,
                     [] { vcl::guarded([] { throw vcl::Exception("Show Player failed"); }); });

    // The double click throws and is reported before its menu step; the left click posted behind
    // it is still delivered.
    mouse({0x203, 0x201});
    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{{ShownBox::ErrorReport, "Vivarido", "Tray handler failed."}}));
    EXPECT_EQ(log, std::vector<std::string>{"left"}) << "the first item does not run after a failed handler";

    // With no handler the double click goes straight on to the first item, whose own error is
    // reported, and the move behind it still arrives.
    tray->OnLeftBtnDblClick = nullptr;
    mouse({0x203, 0x200});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Tray handler failed.", "Show Player failed."}));
    EXPECT_EQ(log, (std::vector<std::string>{"left", "move"}));
}

TEST_F(TrayIconMouse, AMenuDestroyedWhileAttachedIsLetGo)
{
    auto doomed = std::make_unique<QMenu>();
    doomed->addAction(QStringLiteral("Show Player"));
    tray->SetPopupMenu(doomed.get());
    // Destroys the menu without detaching it; the component must notice by itself, as the null
    // PopupMenu below shows.
    doomed.reset();

    mouse({0x203, 0x204});

    EXPECT_EQ(tray->PopupMenu(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"double", "right"}));
    EXPECT_TRUE(shell.popups().empty());
}

}  // namespace
