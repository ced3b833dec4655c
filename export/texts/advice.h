// What every front end tells a user who meets a draft it cannot help with, in both languages: the
// same advice in the window, the command line, the project window and the packages' README.txt.
#pragma once

#include <string_view>

#include "export/texts/messages.h"

namespace tekora::advice {

// A draft the editor encrypted, and what the user can do about it.
inline constexpr Bilingual kEncrypted = {
    "the editor encrypted this draft, so it cannot be read (Tekora never decrypts). What you can "
    "do: export the captions from the editor itself (导出字幕); or open the project in an editor "
    "version that does not encrypt its drafts; or, as users of JianYing 9.1 report, save the "
    "project's content as a preset (预设): the preset's folder, shown in the editor's settings "
    "under 草稿, holds an unencrypted draft_content.json that Tekora reads.",
    "剪映加密了这个草稿，无法读取（Tekora 从不解密）。可以这样做：用剪映自带的“导出字幕”；"
    "或在不加密草稿的剪映版本中打开这个项目；或者（剪映 9.1 用户反映）把项目内容保存为预设："
    "预设的文件夹（在剪映设置的“草稿”下可以看到）里有未加密的 draft_content.json，Tekora "
    "可以读取。"};

// The same, where there is room for one short sentence only.
inline constexpr Bilingual kEncryptedShort = {
    "encrypted by the editor: use the editor's own caption export (导出字幕), or the unencrypted "
    "draft_content.json of a preset (预设)",
    "草稿已被剪映加密：请用剪映自带的“导出字幕”，或预设文件夹里未加密的 draft_content.json"};

// The original window's (Tekora.exe's) added log lines: it speaks Chinese only. The first takes
// the number of captions the other forms hold, and sends the user to the project window, which
// reads them.
inline constexpr std::string_view kWindowCaptionsInAnotherForm =
    "提示：这个草稿的字幕不是本窗口读取的方括号格式（剪映 3 及以后的版本、CapCut 和 Mac 版剪映"
    "都不是），所以输出文件里只有空行。它有 %s 条其他格式的字幕：用 Tekora 项目（开始菜单里的"
    "“Tekora 项目”，或本程序文件夹里的 TekoraProjects.exe）可以导出。";
inline constexpr std::string_view kWindowEncryptedPrefix = "提示：";

}  // namespace tekora::advice
