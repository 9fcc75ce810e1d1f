// The order in which a file manager lists the names in a folder, which is the order a folder's songs join
// the playlist in: "2 Intro" before "10 Outro", "disc 2" beside "Disc 2" and before "Disc 10".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// Whether `a` is listed before `b`: letters compared without regard to case (UTF-8, folded as Unicode
// folds it) and first without regard to accents ("Édith" among the E's, before "Eels"), runs of ASCII
// digits compared as the numbers they write. A byte that is not part of UTF-8 counts as a character of its
// own, after every Unicode character, so such a name still has its place. Names that compare alike
// otherwise ("01" and "1", "a" and "A") go in byte order: two different names never tie, so the order is
// the same on every run.
bool listedBefore(std::string_view a, std::string_view b);

void sortForListing(std::vector<std::string>& names);

}  // namespace desktop
