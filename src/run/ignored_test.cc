#include "run/ignored.h"

#include <gtest/gtest.h>

#include <string>

#include "run/options.h"

namespace {

TEST(IgnoredWord, WhatTheReaderLeavesAside) {
  const struct {
    const char* arg;
    bool ignored;
  } rows[] = {
      {"/x50", false}, {"/X50", false}, {"/m", false},  // options, values or not
      {"/x/y", false}, {"/xabc", false},                // an option whose value is no number
      {"--ask", false}, {"--version", false}, {"--help", false}, {"/?", false},  // requests
      {"-x50", true},  {"x50", true},  {"//x3", true}, {"/z9", true}, {"/", true}, {"", true},
      {"／ｘ５０", true},  // full width
      {"--ASK", true},
  };
  for (const auto& r : rows) EXPECT_EQ(ignored_word(r.arg), r.ignored) << r.arg;
}

TEST(IgnoredHint, TheFormMeant) {
  const struct {
    const char *prev, *arg, *next;  // nullptr: no such argument
    Hint hint;
    const char* form;
  } rows[] = {
      {nullptr, "-x50", nullptr, hn_form, "/x50"},
      {nullptr, "--y2.5", nullptr, hn_form, "/y2.5"},
      {nullptr, "x5", nullptr, hn_form, "/x5"},     // no slash at all
      {nullptr, "-X-3", nullptr, hn_form, "/X-3"},  // the letter as typed
      {nullptr, "-m", "2", hn_form, "/m2"},         // -m 2: the value is the next argument
      {nullptr, "-m", "two", hn_form, "/mCOUNT"},   // no value to be seen
      {nullptr, "-y", nullptr, hn_form, "/yPITCH"},
      {nullptr, "／ｘ５０", nullptr, hn_full_width, "/x50"},
      {nullptr, "－ｍ２", nullptr, hn_full_width, "/m2"},
      {nullptr, "／ｎ−１", nullptr, hn_full_width, "/n-1"},  // the minus sign of JIS
      {nullptr, "ｘ", "５０", hn_other, ""},           // a letter alone is no option
      {"/x", "50", nullptr, hn_no_value, "/x50"},   // /x 50
      {"/M", "+2", nullptr, hn_no_value, "/M+2"},
      {"/x", "５０", nullptr, hn_no_value, "/x50"},  // the value in full width
      {"-x", "50", nullptr, hn_no_value, "/x50"},   // -x 50: the 50 too
      {"/x", ".5", nullptr, hn_no_value, "/x.5"},
      {"/x5", "0", nullptr, hn_other, ""},          // /x5 has its value
      {"/x", "abc", nullptr, hn_other, ""},         // no number
      {nullptr, "50", nullptr, hn_other, ""},       // no option before it
      {nullptr, "-xyz", nullptr, hn_other, ""},     // the rest is no number
      {nullptr, "-h2", nullptr, hn_other, ""},      // no option letter
      {nullptr, "foo", nullptr, hn_other, ""},
      {nullptr, "x", nullptr, hn_other, ""},
      {nullptr, "", nullptr, hn_other, ""},
      {nullptr, "-", nullptr, hn_other, ""},
  };
  for (const auto& r : rows) {
    char form[64];
    EXPECT_EQ(ignored_hint(r.arg, r.prev, r.next, form, sizeof form), r.hint) << r.arg;
    EXPECT_EQ(std::string(form), r.form) << r.arg;
  }
}

}  // namespace
