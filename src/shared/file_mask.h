#pragma once

// Wildcard masks: "*" matches any run of characters (none included), "?" exactly one character.
// Characters are UTF-8 characters, so "?" matches "ç" as one.

#include <functional>
#include <string_view>

namespace qorvex {

// Told, in mask order, the run of text each wildcard absorbed ("?" one character, "*" possibly
// an empty run). Called only when the whole text matches.
using MaskListener = std::function<void(std::string_view run)>;

// Wildcard match of the whole text. Without case_sensitive both sides are compared in upper case
// (accented letters included). False when either side is empty.
bool f_ComparaMascara(std::string_view text, std::string_view mask, bool case_sensitive,
                      const MaskListener& listener = {});

// The file-mask rules of folder scans: letter case ignored, and besides a plain wildcard match
// - a mask ending in ".*" also matches names without that extension ("*.*" matches every name,
//   "abc.*" matches "abc");
// - a mask ending in "." also matches names that have no "." and match the mask without its
//   trailing dots ("*." matches names without an extension);
// - "**" behaves as "*"; an empty mask, or a mask of dots only, matches nothing.
bool matches_file_mask(std::string_view name, std::string_view mask);

} // namespace qorvex
