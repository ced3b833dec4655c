// The export's log lines, exactly as users of the Windows tool know them.
#pragma once

#include <string_view>

namespace tekora::log_messages {

inline constexpr std::string_view kDraftMissing = "文件不存在，请先选择字幕文件";
inline constexpr std::string_view kDraftNotOpened = "无法打开文件。";
inline constexpr std::string_view kEncodingIs = "检测到的文件编码是：";
inline constexpr std::string_view kNotJson = "无法解析JSON文件。";
inline constexpr std::string_view kNotJsonObject = "JSON数据格式不正确。";
inline constexpr std::string_view kParsing = "开始解析文件...";
inline constexpr std::string_view kParsed = "解读文件成功！";
inline constexpr std::string_view kOutputIn = "输出文件在";

}  // namespace tekora::log_messages
