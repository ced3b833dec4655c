// The window's text rules that do not need a window: form descriptions, the application title,
// the default error report's text.
#include <gtest/gtest.h>

#include "app/vcl/FormDescription.h"
#include "app/vcl/System.h"

namespace vcl {
namespace {

// One nested description covers strings, numbers, sets, a boolean and an identifier. Properties
// are checked by index, so their written order must be kept, and the label's Caption must go to
// the child: the form itself has seven.
TEST(FormDescription, ReadsObjectsPropertiesAndChildren) {
  const ObjectDescription form = ReadFormDescription(
      L"object Form1: TForm1\n"
      L"  Caption = 'Tekora'\n"
      L"  ClientWidth = 628\n"
      L"  Font.Height = -17\n"
      L"  BorderIcons = [biSystemMenu, biMinimize]\n"
      L"  Font.Style = []\n"
      L"  Scaled = False\n"
      L"  OnCreate = FormCreate\n"
      L"  object Label1: TLabel\n"
      L"    Caption = '剪映''s '#23383#24149' text'\n"
      L"  end\n"
      L"  object OpenDialog1: TOpenDialog\n"
      L"  end\n"
      L"end\n");
  EXPECT_EQ(form.name, L"Form1");
  EXPECT_EQ(form.className, L"TForm1");
  ASSERT_EQ(form.properties.size(), 7u);
  EXPECT_EQ(form.properties[0].value.AsString(L"Caption"), L"Tekora");
  EXPECT_EQ(form.properties[1].value.AsInteger(L"ClientWidth"), 628);
  // A dotted name stays one property name; it is not split into an object and a member.
  EXPECT_EQ(form.properties[2].name, L"Font.Height");
  EXPECT_EQ(form.properties[2].value.AsInteger(L"Font.Height"), -17);
  EXPECT_EQ(form.properties[3].value.AsSet(L"BorderIcons"),
            (std::vector<UnicodeString>{L"biSystemMenu", L"biMinimize"}));
  EXPECT_TRUE(form.properties[4].value.AsSet(L"Font.Style").empty());
  EXPECT_FALSE(form.properties[5].value.AsBoolean(L"Scaled"));
  EXPECT_EQ(form.properties[6].value.AsIdentifier(L"OnCreate"), L"FormCreate");
  ASSERT_EQ(form.children.size(), 2u);
  // A doubled quote inside a string is one quote, and #n is a character by its decimal code:
  // #23383 is 字 and #24149 is 幕. Quoted and coded pieces that touch form one string.
  EXPECT_EQ(form.children[0].properties.at(0).value.AsString(L"Caption"), L"剪映's 字幕 text");
  EXPECT_EQ(form.children[1].className, L"TOpenDialog");
}

// Reading the description succeeds, since 'x' is a proper string; the kind is checked when a
// caller asks for the value as something else.
TEST(FormDescription, WrongKindOfValueIsAReadError) {
  const ObjectDescription form = ReadFormDescription(L"object F: TForm1 Left = 'x' end");
  EXPECT_THROW(form.properties.at(0).value.AsInteger(L"Left"), EReadError);
  EXPECT_THROW(form.properties.at(0).value.AsBoolean(L"Left"), EReadError);
}

TEST(FormDescription, MistakesNameTheirLine) {
  const struct {
    const wchar_t* text;
    const wchar_t* problem;
  } cases[] = {
      {L"object F: TForm1\n  Caption = 'open\nend", L"line 2: a string is not closed"},
      {L"object F: TForm1\n  Left 5\nend", L"line 2: '=' is expected"},
      {L"object F: TForm1\n  object L: TLabel\n  end\n", L"line 4: 'end' is expected"},
      {L"object F TForm1 end", L"line 1: ':' is expected"},
      {L"object F: TForm1 end end", L"line 1: text after the last 'end'"},
      {L"object F: TForm1\n  Left =", L"line 2: a value is missing"},
      {L"object F: TForm1\n  Left = ,\nend", L"line 2: a name is expected"},
      {L"object F: TForm1 Set = [a b] end", L"line 1: ',' is expected"},
  };
  for (const auto& c : cases) {
    try {
      ReadFormDescription(c.text);
      ADD_FAILURE() << "no error for case " << ::testing::PrintToString(std::wstring(c.problem));
    } catch (const EReadError& error) {
      EXPECT_NE(error.Message().find(c.problem), UnicodeString::npos)
          << ::testing::PrintToString(error.Message());
    }
  }
}

// The name is cut after the last separator, either slash, and at its first dot; the first letter
// stays as written and the others become small. So TEKORA.EXE gives "Tekora", tekora.v2.exe gives
// "tekora" and MyTool gives "Mytool".
TEST(ApplicationTitle, ComesFromTheProgramFileName) {
  EXPECT_EQ(TitleFromFileName(L"C:\\Program Files\\Tekora\\Tekora.exe"), L"Tekora");
  EXPECT_EQ(TitleFromFileName(L"C:\\x\\TEKORA.EXE"), L"Tekora");
  EXPECT_EQ(TitleFromFileName(L"Z:/tmp/tekora.v2.exe"), L"tekora");
  EXPECT_EQ(TitleFromFileName(L"MyTool"), L"Mytool");
  EXPECT_EQ(TitleFromFileName(L""), L"");
}

// The last character decides by its code: one above '.' (0x2E) gets a full stop. '5' (0x35) and 误
// lie above it; the closing quote (0x27), '!' (0x21), ')' (0x29) and ',' (0x2C) lie below, and '.'
// itself is not above. An empty message stays empty.
TEST(ErrorReportText, AddsAFullStopAfterAnythingAboveIt) {
  const struct {
    const wchar_t* message;
    const wchar_t* shown;
  } cases[] = {
      {L"Invalid data type for 'currentCustomDraftPath'",
       L"Invalid data type for 'currentCustomDraftPath'"},
      {L"I/O error 105", L"I/O error 105."},
      {L"Ends in Chinese 错误", L"Ends in Chinese 错误."},
      {L"Already ends.", L"Already ends."},
      {L"Exclaims!", L"Exclaims!"},
      {L"(in brackets)", L"(in brackets)"},
      {L"comma,", L"comma,"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.shown);
}

}  // namespace
}  // namespace vcl
