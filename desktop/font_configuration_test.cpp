/*
 * Checks LoadFontConfiguration against fontconfig's own load. It expects the same font files and
 * the same matches for sample requests, and a null result when the configuration file is missing.
 * It also checks that FontConfigurationLoader installs a configuration with no disabled template
 * entries. Two helpers reduce a configuration to values that can be compared: its system font set
 * as file-and-index pairs, and the file chosen for a request.
 */
#include "desktop/font_configuration.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace velta {
namespace {

std::set<std::pair<std::string, int>> FontFiles(FcConfig* config) {
  std::set<std::pair<std::string, int>> files;
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    // A face without a file name is kept under an empty name; the index tells apart the faces of
    // one collection file.
    files.emplace(file != nullptr ? reinterpret_cast<char*>(file) : "", index);
  }
  return files;
}

// The file fontconfig picks for `request` ("family:lang=ja" and the like)
// under `config`, with its substitution rules applied.
std::string MatchedFile(FcConfig* config, const char* request) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
  // Configuration substitutions come first, then the defaults, as FcFontMatch expects of its
  // pattern; this is what lets the aliases and language rules take effect.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8* name = nullptr;
  if (match != nullptr &&
      FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) {
    file = reinterpret_cast<char*>(name);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

TEST(FontConfiguration, HasTheFontsAndRulesOfFontconfigsOwnLoad) {
  FcConfig* own = FcInitLoadConfigAndFonts();
  FcConfig* ours = LoadFontConfiguration();
  ASSERT_NE(own, nullptr);
  ASSERT_NE(ours, nullptr);
  // Checked first so that two empty sets cannot make the equality pass.
  EXPECT_FALSE(FontFiles(ours).empty());
  EXPECT_EQ(FontFiles(ours), FontFiles(own));
  // Aliases, language rules and the Japanese faces' own configuration.
  for (const char* request :
       {"ＭＳ Ｐゴシック", "sans-serif:lang=ja", "serif:lang=ja", "monospace",
        "Helvetica", "IPAPGothic:weight=200", "Noto Sans CJK JP:bold"}) {
    EXPECT_EQ(MatchedFile(ours, request), MatchedFile(own, request)) << request;
  }
  FcConfigDestroy(ours);
  FcConfigDestroy(own);
}

TEST(FontConfiguration, WithoutConfigurationFileLeavesTheLoadToFontconfig) {
  const char* kept = std::getenv("FONTCONFIG_FILE");
  const std::string before = kept != nullptr ? kept : "";
  ::setenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf", 1);
  FcConfig* config = LoadFontConfiguration();
  if (kept != nullptr) {
    ::setenv("FONTCONFIG_FILE", before.c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_EQ(config, nullptr);
  if (config != nullptr) FcConfigDestroy(config);
}

TEST(FontConfiguration, LoaderMakesItsConfigurationCurrent) {
  {
    FontConfigurationLoader loader;
    loader.Wait();
    loader.Wait();  // a second wait returns at once
  }
  // Only fontconfig's own load also lists its unused templates among the
  // configuration files; the loader's configuration has none.
  FcConfig* current = FcConfigGetCurrent();
  ASSERT_FALSE(FontFiles(current).empty());
  FcConfigFileInfoIter files;
  FcConfigFileInfoIterInit(current, &files);
  int disabled = 0;
  do {
    FcChar8* name = nullptr;
    FcChar8* description = nullptr;
    FcBool enabled = FcTrue;
    if (FcConfigFileInfoIterGet(current, &files, &name, &description,
                                &enabled) &&
        !enabled) {
      ++disabled;
    }
    // The iterator hands out copies of the name and description, and they are freed on every pass.
    FcStrFree(name);
    FcStrFree(description);
  } while (FcConfigFileInfoIterNext(current, &files));
  EXPECT_EQ(disabled, 0);
}

}  // namespace
}  // namespace velta
