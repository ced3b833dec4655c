/*
 * Keeps the window's English and Chinese words in one constant table and looks them up by number.
 * Say turns a Text into an index, takes that row's words in the wanted language and passes them
 * with the caller's arguments to Filled. No search is made, so the table must stand in the order
 * of the enumeration, and a check at compile time stops the build when a row is out of place.
 * WindowTexts gives out the same table whole.
 */
#include "projects/window_texts.h"

#include <array>

namespace tekora::projects {
namespace {

using T = Text;

// The array takes its length from the rows, so a new text needs its row here at the same position
// as its enumerator, and no count to change. An & stands before a label's access key. Arguments
// are filled in by position, so both languages must use their %s in the same order: kExporting
// with "3" and "10" reads "Exporting 3 of 10…" and "正在导出 3 / 10…".
constexpr std::array kTexts = {
    TextRow{T::kTitle, {"Tekora Projects", "Tekora 项目"}},
    TextRow{T::kColumnName, {"Name", "名称"}},
    TextRow{T::kColumnChanged, {"Last change", "最后修改"}},
    TextRow{T::kColumnCaptions, {"Captions", "字幕数"}},
    TextRow{T::kColumnForm, {"Caption form", "字幕形式"}},
    TextRow{T::kColumnFolder, {"Folder", "文件夹"}},
    TextRow{T::kColumnResult, {"Result", "结果"}},
    TextRow{T::kSearch, {"&Search:", "搜索(&S)："}},
    TextRow{T::kAdd, {"&Add…", "添加(&A)…"}},
    TextRow{T::kRefresh, {"&Refresh", "刷新(&R)"}},
    TextRow{T::kFormat, {"&Format:", "格式(&F)："}},
    TextRow{T::kPairTracks, {"&Pair bilingual tracks", "双语合并(&P)"}},
    TextRow{T::kReplace, {"Replace files of the same &name", "替换同名文件(&N)"}},
    TextRow{T::kOutputFolder, {"&Output folder:", "输出文件夹(&O)："}},
    TextRow{T::kChoose, {"C&hoose…", "选择(&H)…"}},
    TextRow{T::kExport, {"&Export", "导出(&E)"}},
    TextRow{T::kCancel, {"Cancel", "取消"}},
    TextRow{T::kOpenOutputFolder, {"Open output fo&lder", "打开输出文件夹(&L)"}},
    TextRow{T::kChooseOutputTitle, {"Choose the output folder", "选择输出文件夹"}},
    TextRow{T::kAddTitle, {"Add a project folder", "添加项目文件夹"}},
    TextRow{T::kListed, {"%s projects", "%s 个项目"}},
    TextRow{T::kNoDraftFolder,
            {"No draft folder of JianYing or CapCut was found: add project folders with Add… or "
             "by dropping them here.",
             "没有找到剪映或 CapCut 的草稿文件夹：请用“添加…”或拖放来加入项目文件夹。"}},
    TextRow{T::kExporting, {"Exporting %s of %s…", "正在导出 %s / %s…"}},
    TextRow{T::kCancelled, {" (cancelled)", "（已取消）"}},
    TextRow{T::kNothingToExport,
            {"Check the projects to export, or select one.", "请勾选要导出的项目，或选中一个。"}},
    TextRow{
        T::kUnreadableExplained,
        {"This project's draft could not be read: it is damaged, not a JianYing or CapCut "
         "draft, or not open to you. Open the project in the editor and save it again, or "
         "add its draft file yourself.",
         "无法读取这个项目的草稿：它已损坏、不是剪映或 CapCut 的草稿，或没有读取权限。请在剪映中"
         "打开并重新保存这个项目，或自己添加它的草稿文件。"}},
    TextRow{T::kNoDraftExplained,
            {"This project folder holds no draft (draft_content.json or draft_info.json).",
             "这个项目文件夹里没有草稿（draft_content.json 或 draft_info.json）。"}},
    TextRow{T::kWaitingForCount, {"…", "…"}},
    TextRow{T::kOnly, {"Rea&d:", "读取(&D)："}},
    TextRow{T::kOnlyAll, {"Captions and text", "全部"}},
    TextRow{T::kOnlyCaptions, {"Captions only", "仅字幕"}},
    TextRow{T::kOnlyText, {"Text only", "仅文本"}},
    TextRow{T::kWords, {"&Word timings:", "逐字时间(&W)："}},
    TextRow{T::kWordsNone, {"None", "无"}},
    TextRow{T::kWordsPerWord, {"A cue per word", "每个字（词）一条"}},
    TextRow{T::kWordsKaraoke, {"Karaoke (%s)", "卡拉 OK（%s）"}},
    TextRow{T::kKaraokeNotForFormat,
            {"Karaoke is for %s only: choose one of those formats, or other word timings.",
             "卡拉 OK 只用于 %s：请选择其中一种格式，或其他逐字时间。"}},
    TextRow{T::kMoreSettings, {"&More settings…", "更多设置(&M)…"}},
    TextRow{T::kMoreSettingsTitle, {"More settings", "更多设置"}},
    TextRow{T::kOk, {"OK", "确定"}},
    TextRow{T::kCopy, {"&Copy", "复制(&C)"}},
    TextRow{T::kPreviewStart, {"Start", "开始"}},
    TextRow{T::kPreviewEnd, {"End", "结束"}},
    TextRow{T::kPreviewText, {"Captions of the selected project", "选中项目的字幕"}},
    TextRow{T::kPreviewReading, {"Reading…", "正在读取…"}},
    TextRow{T::kPreviewMore,
            {"… the first %s of %s captions: the file has them all",
             "……这里只显示前 %s 条，共 %s 条：文件里是全部"}},
    TextRow{T::kCopied, {"%s captions of %s copied as %s", "已复制 %s 条字幕：%s（%s）"}},
    TextRow{T::kNothingToCopy,
            {"Select the project whose captions to copy.", "请先选中要复制字幕的项目。"}},
    TextRow{T::kClipboardRefused,
            {"The clipboard could not take the captions: another program is using it. Try again.",
             "剪贴板无法接收字幕：另一个程序正在使用它。请再试一次。"}},
};

// Row n must carry the Text whose value is n. With the first two rows swapped, row 0 would hold
// kColumnName, which is 1, and the answer is false; a row left out between others shifts the next
// one and is found the same way.
constexpr bool InTheOrderOfText() {
  for (std::size_t at = 0; at < kTexts.size(); ++at) {
    if (static_cast<std::size_t>(kTexts[at].text) != at) return false;
  }
  return true;
}
// Evaluated by the compiler, so a misplaced row is a build error and not a wrong label in the
// window.
static_assert(InTheOrderOfText(), "Say finds a text's row by its number");

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it.
std::span<const TextRow> WindowTexts() { return kTexts; }

std::string Say(Language language, Text text, std::initializer_list<std::string_view> arguments) {
  // An enum class does not convert to an index by itself, hence the cast. The argument list
  // becomes a span of pointer and count without copying the views; its array lives until the
  // caller's full expression ends, which covers this call.
  return Filled(kTexts[static_cast<std::size_t>(text)].words.In(language),
                {arguments.begin(), arguments.size()});
}

}  // namespace tekora::projects
