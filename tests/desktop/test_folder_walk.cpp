// A folder walked for its songs: the order a file manager shows, depth, links and loops, and what cannot be
// read, against real folders.
#include "chooser/FolderTree.h"
#include "desktop/FolderWalk.h"
#include "desktop/ListingOrder.h"
#include "support/Isolated.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using Names = std::vector<std::string>;

// The table is the expected order itself, so a rule changed in sortForListing shows as a
// difference between two whole lists. "Track 9b" before "Track 09c" shows how a leading zero
// counts: both numbers are 9, so the letters b and c decide, and the zero matters only between
// names that are otherwise alike, as in "01 One.mp3" and "1 One.mp3".
TEST(ListingOrder, IsTheOrderAFileManagerShows)
{
    // Where a literal is split, as in "\xC3\x89" "dith", the split is needed: a hex escape takes
    // in every hex digit that follows, so the d would become part of the escape.
    const Names listed = {
        "01 One.mp3",
        "1 One.mp3",  // the same number: the bytes decide, the same way every time
        "2 Intro.mp3",
        "10 Outro.mp3",
        "Abba",
        "abba",
        "Abba Live",
        "Disc 2",
        "disc 3",
        "Disc 10",
        "\xC3\x89" "dith",   // "Édith", among the E's
        "Eels",
        "e\xCC\x81t\xC3\xA9",  // "été" with its accent written apart, as some systems write names
        "\xC3\xA9t\xC3\xA9",   // "été" written whole
        "Track 9b",
        "Track 09c",
        "Track 10",
        "Zappa",
        "\xE9t\xE9",  // not UTF-8 (Latin-1): after every character, in a place of its own
    };
    // The reversed list is also rotated by seven, so the sort starts from "Eels" in a sequence
    // that runs neither forwards nor backwards. The table must keep at least seven names for the
    // rotation to stay within it.
    Names shuffled(listed.rbegin(), listed.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    desktop::sortForListing(shuffled);
    EXPECT_EQ(shuffled, listed);
}

// Three properties are checked over every combination of the 22 names, 10648 triples in all: no
// name comes before itself, two different names have exactly one order, and the order carries over
// from a to b to c. std::sort has undefined behaviour when its comparison breaks these rules.
TEST(ListingOrder, IsAStrictOrderEvenForNamesThatLookAlike)
{
    // Any cycle among these would leave a sort free to misbehave: digits written otherwise must not pass
    // for numbers, and marks skipped at first must still part names in the end.
    const Names names = {"9", "10", "010", "\xE2\x91\xA0" "0", "\xEF\xBC\x91" "0", "1\xCC\x81" "2", "12", "1x2",
                         "e", "E", "\xC3\xA9", "e\xCC\x81", "\xC3\x89", "\xE9", "\xCC\x81", "", "a1b", "a01b",
                         "A1B", "\xFF", "\xC3", "\xE2\x82"};
    for (const auto& a : names) {
        EXPECT_FALSE(desktop::listedBefore(a, a)) << a;
        for (const auto& b : names) {
            // The two answers must differ, so "neither comes first" fails as much as "both come
            // first". Names such as "a1b" and "a01b", or an accented letter written whole and
            // written apart, must therefore still be told apart in the end.
            if (a != b)
                EXPECT_NE(desktop::listedBefore(a, b), desktop::listedBefore(b, a)) << a << " / " << b;
            // Checked for all c, equal names included: if a came before b and b before a, c equal
            // to a would show it as well.
            for (const auto& c : names)
                if (desktop::listedBefore(a, b) && desktop::listedBefore(b, c))
                    EXPECT_TRUE(desktop::listedBefore(a, c)) << a << " < " << b << " < " << c;
        }
    }
}

// Builds a real tree of files and links from names relative to its root, and turns the full paths
// a walk returns back into such names, so that expectations can be written without knowing where
// the tree lies.
class FolderWalkTest : public ::testing::Test {
protected:
    // A file, with the folders it lies in.
    void file(const std::string& relative)
    {
        // The parent folders are made first because a case may name a file several levels down, as
        // in "Music/Zappa/1974/01 a.mp3". Folders that are already there are no error for
        // create_directories.
        std::filesystem::create_directories(std::filesystem::path(tree.path(relative)).parent_path());
        tree.file(relative);
    }
    // The target comes first, as with ln -s. The cases write it relative to the folder that holds
    // the link, and it need not exist, which is how the links that lead nowhere are made.
    void link(const std::string& target, const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(tree.path(relative)).parent_path());
        tree.link(target, relative);
    }
    // Works on song paths and on problem lines alike, since a problem line begins with the path it
    // is about. With the root /tmp/t, "/tmp/t/Music/a.mp3" becomes "Music/a.mp3".
    Names relative(const Names& paths) const
    {
        Names names;
        // rfind with position 0 asks whether the path begins with the root and a slash. A path
        // outside the tree is kept whole, so it shows up in the comparison instead of being cut
        // into something that looks right.
        for (const auto& path : paths)
            names.push_back(path.rfind(tree.root() + "/", 0) == 0 ? path.substr(tree.root().size() + 1) : path);
        return names;
    }

    FolderTree tree;
};

struct WalkCase {
    const char* name;
    Names files;
    std::vector<std::pair<std::string, std::string>> links;  // target, link
    // The folder handed to walkFolder, relative to the tree; files outside it can be reached
    // through links alone.
    std::string walked;
    // Compared as a list, so the order counts as well as the names.
    Names songs;
    // A set, because these cases do not lay down the order in which problems are told.
    std::set<std::string> problems;  // the lines, names relative to the tree
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class Walks : public FolderWalkTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walks, GiveTheSongsBelowTheFolderInOrder)
{
    const WalkCase& c = GetParam();
    for (const auto& name : c.files)
        file(name);
    for (const auto& [target, name] : c.links)
        link(target, name);

    const desktop::FolderSongs found = desktop::walkFolder(tree.path(c.walked));

    EXPECT_EQ(relative(found.songs), c.songs);
    // Kept as a list beside the set built from it: the set would swallow a line told twice, and
    // the comparison of sizes below brings that to light.
    const Names problems = relative(found.problems);
    EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()), c.problems);
    EXPECT_EQ(problems.size(), c.problems.size()) << "one line each";
    // Trouble below the walked folder belongs in problems; error is for the walked folder itself,
    // as the test of the unreadable folder shows.
    EXPECT_EQ(found.error, 0);
}

// Two rules explain most of the expected lists. A folder's own songs come before those of its
// subfolders, so "Music/top.wav" precedes "Music/abba/loose.ogg". A folder reached by several ways
// is read once, under the way that comes first in the listing order: with "Music/a" and "Music/b"
// both leading to Store, its song appears below "Music/a". Dangling links are told even without a
// song's extension, but hidden ones are passed over in silence.
INSTANTIATE_TEST_SUITE_P(
    Trees, Walks,
    ::testing::Values(
        WalkCase{"AnAlbumInTrackOrder",
                 {"Album/10 Outro.mp3", "Album/2 Intro.mp3", "Album/1 Start.FLAC", "Album/cover.jpg"},
                 {},
                 "Album",
                 {"Album/1 Start.FLAC", "Album/2 Intro.mp3", "Album/10 Outro.mp3"},
                 {}},
        WalkCase{"ALibraryToAnyDepthItsOwnSongsFirst",
                 {"Music/Zappa/1974/01 a.mp3", "Music/abba/Gold/02 b.mp3", "Music/abba/Gold/01 a.mp3",
                  "Music/abba/loose.ogg", "Music/Abba Live/x.mp3", "Music/top.wav", "Music/empty/notes.txt"},
                 {},
                 "Music",
                 {"Music/top.wav", "Music/abba/loose.ogg", "Music/abba/Gold/01 a.mp3", "Music/abba/Gold/02 b.mp3",
                  "Music/Abba Live/x.mp3", "Music/Zappa/1974/01 a.mp3"},
                 {}},
        WalkCase{"DiscsAsNumbers",
                 {"Box/Disc 10/1.mp3", "Box/Disc 2/1.mp3", "Box/disc 1/1.mp3", "Box/Disc 2/10.mp3", "Box/Disc 2/9.mp3"},
                 {},
                 "Box",
                 {"Box/disc 1/1.mp3", "Box/Disc 2/1.mp3", "Box/Disc 2/9.mp3", "Box/Disc 2/10.mp3", "Box/Disc 10/1.mp3"},
                 {}},
        WalkCase{"HiddenNamesAndWhatIsNoSongAreLeftOut",
                 {"M/.hidden.mp3", "M/.cache/a.mp3", "M/notes.txt", "M/list.m3u", "M/list.pls", "M/ours.msl",
                  "M/song.MP3", "M/sub/.x.mp3", "M/sub/y.opus", "M/mp3"},
                 {},
                 "M",
                 {"M/song.MP3", "M/sub/y.opus"},
                 {}},
        WalkCase{"NamesThatAreNotUtf8HaveTheirPlace",
                 {"M/\xE9t\xE9.mp3", "M/Zed.mp3", "M/\xC3\x89" "dith.mp3", "M/eels.mp3"},
                 {},
                 "M",
                 {"M/\xC3\x89" "dith.mp3", "M/eels.mp3", "M/Zed.mp3", "M/\xE9t\xE9.mp3"},
                 {}},
        WalkCase{"ALinkToAFolderIsFollowed",
                 {"elsewhere/Album/1.mp3", "Music/0.mp3"},
                 {{"../elsewhere/Album", "Music/Fav"}},
                 "Music",
                 {"Music/0.mp3", "Music/Fav/1.mp3"},
                 {}},
        WalkCase{"ALinkBackUpAddsNothing",
                 {"Music/A/1.mp3", "Music/B/2.mp3"},
                 {{"..", "Music/A/up"}, {"../../Music", "Music/B/again"}, {".", "Music/self"}},
                 "Music",
                 {"Music/A/1.mp3", "Music/B/2.mp3"},
                 {}},
        WalkCase{"TwoLinksToOneFolderReadItOnce",
                 {"Store/1.mp3", "Music/c/2.mp3"},
                 {{"../Store", "Music/a"}, {"../Store", "Music/b"}},
                 "Music",
                 {"Music/a/1.mp3", "Music/c/2.mp3"},
                 {}},
        WalkCase{"ALinkToAFolderWithinIsReadOnce",
                 {"Music/Artist/Album/1.mp3", "Music/Zed/2.mp3"},
                 {{"../Artist/Album", "Music/Zed/Best"}, {"Artist", "Music/Artist again"}},
                 "Music",
                 {"Music/Artist/Album/1.mp3", "Music/Zed/2.mp3"},
                 {}},
        WalkCase{"ALinkToASongIsASong",
                 {"store/x.mp3"},
                 {{"../store/x.mp3", "Music/x.mp3"}, {"../store/x.mp3", "Music/x.txt"}},
                 "Music",
                 {"Music/x.mp3"},
                 {}},
        WalkCase{"LinksThatLeadNowhereAreSaidOnceEach",
                 {"Music/ok.mp3"},
                 {{"nowhere.mp3", "Music/gone.mp3"}, {"missing", "Music/Album"}, {"loop", "Music/loop"},
                  {"nowhere", "Music/.hidden"}},
                 "Music",
                 {"Music/ok.mp3"},
                 {"Music/gone.mp3: the link leads nowhere", "Music/Album: the link leads nowhere",
                  "Music/loop: the link leads nowhere"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderWalkTest, FoldersDeeperThanTheBoundAreLeftOutWithALine)
{
    // The chain goes two levels past the bound, one song on each level. With the bound of 64 named
    // in the expected line, songs lie on levels 0 to 66; levels 0 to 64 give 65 songs, and the two
    // beyond share one line.
    std::string folder = "top";
    for (int level = 0; level <= desktop::kDeepestLevel + 2; ++level) {
        file(folder + "/s.mp3");
        folder += "/d";
    }

    const desktop::FolderSongs found = desktop::walkFolder(tree.path("top"));

    std::string deepest = "top";
    for (int level = 0; level < desktop::kDeepestLevel; ++level)
        deepest += "/d";
    // An ASSERT, because back() on an empty list below would be undefined.
    ASSERT_EQ(found.songs.size(), std::size_t(desktop::kDeepestLevel + 1));
    // The last song is the deepest one, as each folder's own song comes before its subfolder.
    EXPECT_EQ(relative(found.songs).back(), deepest + "/s.mp3");
    ASSERT_EQ(found.problems.size(), 1u);
    // The 64 is written out here while the rest of the test follows kDeepestLevel, so a changed
    // bound has to be changed in this line too.
    EXPECT_EQ(relative(found.problems).front(), deepest + ": its subfolders are more than 64 levels down and are left out");
}

TEST_F(FolderWalkTest, AFolderGoneSinceItsParentWasReadIsSaidAndTheRestTaken)
{
    for (const char* name : {"Music/A/1.mp3", "Music/B/2.mp3", "Music/C/3.mp3"})
        file(name);

    // The callback receives the full path of a folder as the walk comes to it. When it is called
    // for A, Music has already been read and B is known as one of its folders, so removing B now
    // makes the walk meet a name that has gone.
    const desktop::FolderSongs found = desktop::walkFolder(tree.path("Music"), {}, [&](const std::string& folder) {
        if (folder == tree.path("Music/A"))
            std::filesystem::remove_all(tree.path("Music/B"));
    });

    EXPECT_EQ(relative(found.songs), (Names{"Music/A/1.mp3", "Music/C/3.mp3"}));
    EXPECT_EQ(relative(found.problems), Names{"Music/B: No such file or directory"});
}

TEST_F(FolderWalkTest, AWalkAskedToStopEndsWithWhatItHas)
{
    for (const char* name : {"Music/A/1.mp3", "Music/B/2.mp3", "Music/C/3.mp3"})
        file(name);
    std::stop_source stop;

    const desktop::FolderSongs found = desktop::walkFolder(tree.path("Music"), stop.get_token(),
                                                           [&](const std::string& folder) {
                                                               // The stop is asked for as the walk comes to B and
                                                               // takes effect before B's song is taken. A's song
                                                               // stays in the result, and C is not reached.
                                                               if (folder == tree.path("Music/B"))
                                                                   stop.request_stop();
                                                           });

    EXPECT_EQ(relative(found.songs), Names{"Music/A/1.mp3"});
}

TEST_F(FolderWalkTest, AFolderThatCannotBeReadIsSaidAndTheRestTaken)
{
    // Root is not held back by permission bits, so the refusals below need an ordinary user. A
    // true result ends the test in this process.
    if (isolated::rerunUnprivileged())
        return;
    for (const char* name : {"Music/A/1.mp3", "Music/locked/2.mp3", "Music/passable/3.mp3", "Music/Z/4.mp3"})
        file(name);
    // Mode 0 takes away every right, while 0111 leaves the right to pass through without the right
    // to list; both must end in the same message. The modes are given back at the end because an
    // ordinary user cannot empty such a folder.
    ASSERT_EQ(::chmod(tree.path("Music/locked").c_str(), 0), 0);
    // Enterable but not readable.
    ASSERT_EQ(::chmod(tree.path("Music/passable").c_str(), 0111), 0);

    const desktop::FolderSongs found = desktop::walkFolder(tree.path("Music"));

    EXPECT_EQ(relative(found.songs), (Names{"Music/A/1.mp3", "Music/Z/4.mp3"}));
    EXPECT_EQ(relative(found.problems),
              (Names{"Music/locked: Permission denied", "Music/passable: Permission denied"}));
    // The same folder named as the start of the walk is reported through error, with the errno
    // value, since there is no rest to go on with.
    const desktop::FolderSongs named = desktop::walkFolder(tree.path("Music/locked"));
    EXPECT_EQ(named.error, EACCES);
    EXPECT_TRUE(named.songs.empty());
    ::chmod(tree.path("Music/locked").c_str(), 0755);
    ::chmod(tree.path("Music/passable").c_str(), 0755);
}

}  // namespace
