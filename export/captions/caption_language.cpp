#include "export/captions/caption_language.h"

#include <algorithm>
#include <vector>

#include "export/base/utf8.h"
#include "export/draft/unicode_pattern.h"

namespace tekora {
namespace {

// One group per script, in the order of ScriptCounts::letters; a run of letters at a time.
constexpr std::string_view kScripts =
    R"((\p{Han}+)|([\p{Hiragana}\p{Katakana}]+)|(\p{Hangul}+)|(\p{Arabic}+)|(\p{Cyrillic}+)|)"
    R"((\p{Greek}+)|(\p{Hebrew}+)|(\p{Thai}+)|(\p{Devanagari}+)|(\p{Latin}+))";
constexpr std::size_t kHan = 0, kKana = 1, kHangul = 2;

// The tag of each script's language, in the same order; Han's is Simplified or Traditional.
constexpr std::string_view kTags[] = {"zh-Hans", "ja", "ko", "ar", "ru",
                                      "el",      "he", "th", "hi", "en"};

// Enough letters to tell a track's script; counting stops there.
constexpr std::size_t kLettersCounted = 20000;

// Frequent characters of which Simplified and Traditional Chinese each write only their own
// form: each pair is the Simplified one, then the Traditional one. Characters both write
// (后, 里, 台, 干, 只, 面…) are not among them.
constexpr std::string_view kSimplifiedTraditional =
    "这這个個们們来來说說对對时時会會为為国國学學发發过過还還"
    "没沒进進现現实實经經动動样樣长長问問关關开開门門见見电電"
    "话話让讓谁誰东東车車书書头頭听聽认認识識觉覺题題应應该該"
    "从從间間无無与與气氣钱錢买買卖賣爱愛欢歡乐樂语語请請谢謝"
    "写寫边邊难難热熱简簡单單传傳视視节節员員给給变變种種岁歲"
    "万萬义義业業华華举舉亲親闻聞级級红紅线線结結统統总總网網"
    "号號处處务務师師帮幫带帶张張归歸办辦历歷双雙图圖场場声聲"
    "报報妈媽宝寶将將层層岛島庆慶忆憶怀懷态態惊驚战戰护護择擇"
    "据據击擊数數断斷显顯术術机機杂雜权權条條极極标標树樹检檢"
    "楼樓汉漢测測满滿灯燈灵靈点點爷爺独獨环環画畫礼禮离離积積"
    "笔筆类類纸紙细細终終绍紹继繼维維绿綠罗羅职職联聯脑腦脸臉"
    "艺藝药藥获獲虽雖补補观觀规規计計记記讲講许許论論设設证證"
    "评評试試词詞误誤读讀调調谈談负負质質费費资資赛賽转轉轻輕"
    "较較达達运運连連选選邮郵钟鐘铁鐵银銀错錯队隊阳陽际際险險"
    "随隨页頁项項须須顾顧预預领領颜顏风風飞飛饭飯马馬验驗鱼魚"
    "鸟鳥鸡雞齐齊龙龍吗嗎儿兒频頻众眾产產亿億价價优優伤傷体體"
    "侠俠侧側债債倾傾兴興养養军軍农農决決况況净淨减減凤鳳刘劉"
    "则則刚剛创創删刪剧劇劝勸劳勞势勢区區医醫协協卫衛却卻压壓"
    "厅廳厉厲县縣参參叙敘叹嘆吓嚇呜嗚响響团團园園围圍圆圓圣聖"
    "坏壞块塊坚堅坛壇执執扩擴扫掃扬揚扰擾抢搶担擔拥擁挤擠挥揮"
    "损損换換掷擲摄攝摆擺敌敵旧舊晓曉暂暫杀殺构構枪槍柜櫃桥橋"
    "梦夢残殘毕畢汇匯汤湯沟溝泪淚洁潔浅淺济濟涨漲渐漸湾灣滚滾"
    "灭滅灾災炼煉烦煩烧燒牵牽犹猶狮獅猎獵献獻琐瑣畅暢疗療监監"
    "盘盤睁睜矿礦码碼确確础礎称稱稳穩穷窮竞競粮糧紧緊约約纪紀"
    "纯純纳納纷紛练練组組织織绝絕绪緒续續综綜缓緩编編缘緣罚罰"
    "罢罷肃肅肠腸肤膚胆膽胜勝脏髒舰艦艰艱苏蘇苹蘋荣榮莲蓮虑慮"
    "虾蝦装裝览覽触觸讨討训訓议議讯訊访訪诉訴译譯诗詩诚誠详詳"
    "诸諸课課谋謀谱譜贝貝财財责責败敗货貨购購贯貫贴貼贵貴赏賞"
    "赔賠赚賺赢贏赵趙赶趕跃躍践踐轨軌轮輪软軟载載辈輩辑輯输輸"
    "远遠违違迟遲适適递遞逻邏遗遺邻鄰郑鄭释釋针針钢鋼钥鑰铃鈴"
    "链鏈销銷锁鎖锅鍋键鍵镇鎮镜鏡闪閃闭閉闹鬧阅閱阔闊阶階陆陸"
    "陈陳隐隱雾霧韩韓顶頂顺順顿頓额額饮飲饰飾饱飽馆館驱驅驶駛"
    "骂罵骑騎骗騙鲜鮮鸭鴨麦麥龄齡龟龜齿齒两兩严嚴丧喪临臨丽麗"
    "乌烏乱亂争爭亏虧亚亞仅僅仓倉仪儀伞傘伟偉伦倫伪偽侣侶俩倆"
    "偿償储儲党黨兰蘭兽獸册冊冻凍凉涼凭憑剑劍励勵劲勁厂廠厌厭"
    "吕呂吨噸启啟吴吳哑啞唤喚喷噴嘱囑坟墳垫墊墙牆壮壯壳殼备備"
    "夺奪奋奮奖獎妆妝妇婦娱娛婴嬰孙孫宁寧宠寵审審宽寬宾賓寻尋"
    "导導寿壽尔爾尘塵尝嘗属屬岂豈岭嶺峡峽币幣帐帳庄莊库庫庙廟"
    "废廢异異弃棄弯彎录錄彻徹忧憂怜憐恋戀恶惡恼惱惧懼惯慣戏戲"
    "抚撫拟擬挂掛挡擋捡撿摇搖撑撐晋晉晕暈杨楊栏欄横橫欧歐泽澤"
    "浓濃涛濤润潤渔漁湿濕滩灘潜潛炉爐烂爛状狀狱獄猪豬猫貓疯瘋"
    "盖蓋砖磚祸禍税稅窝窩笼籠签簽纠糾纤纖纵縱绑綁绕繞绘繪络絡"
    "绩績绵綿缩縮聪聰肿腫胶膠脚腳艳豔苍蒼营營蓝藍虚虛虫蟲衬襯"
    "袜襪裤褲誉譽";

std::vector<char32_t> Sorted(std::vector<char32_t> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

bool Holds(const std::vector<char32_t>& codes, char32_t code) {
  return std::binary_search(codes.begin(), codes.end(), code);
}

}  // namespace

std::size_t ScriptCounts::Total() const {
  std::size_t total = 0;
  for (const std::size_t count : letters) total += count;
  return total;
}

struct ScriptCounter::Pattern {
  UnicodePattern scripts{kScripts, "scripts"};
  std::vector<char32_t> simplified, traditional;

  Pattern() {
    std::vector<char32_t> both[2];
    for (std::size_t at = 0, n = 0; at < kSimplifiedTraditional.size(); ++n) {
      both[n % 2].push_back(utf8::Next(kSimplifiedTraditional, at));
    }
    simplified = Sorted(std::move(both[0]));
    traditional = Sorted(std::move(both[1]));
  }
};

ScriptCounter::ScriptCounter() : pattern_(std::make_unique<Pattern>()) {}
ScriptCounter::~ScriptCounter() = default;

void ScriptCounter::Count(std::string_view text, ScriptCounts& counts) {
  Pattern& pattern = *pattern_;
  std::size_t from = 0;
  while (from < text.size() && counts.Total() < kLettersCounted) {
    const std::optional<UnicodePattern::Match> found = pattern.scripts.Find(text, from);
    if (!found) return;
    const std::span<const std::size_t> bounds = found->bounds;
    // The group that matched is the last one set: those before it are unset.
    const std::size_t script = found->LastGroup() - 1;
    const std::string_view run = text.substr(bounds[0], bounds[1] - bounds[0]);
    for (std::size_t at = 0; at < run.size();) {
      const char32_t code = utf8::Next(run, at);
      ++counts.letters[script];
      if (script != kHan) continue;
      if (Holds(pattern.simplified, code)) ++counts.simplified;
      if (Holds(pattern.traditional, code)) ++counts.traditional;
    }
    from = bounds[1];
  }
}

std::string_view LanguageTag(const ScriptCounts& counts) {
  constexpr std::size_t kWordsWorth = 3;
  std::size_t best = 0, bestWeight = 0;
  for (std::size_t script = 0; script < counts.letters.size(); ++script) {
    if (script == kKana) continue;  // Japanese writes kanji among its kana: counted with Han
    std::size_t weight = counts.letters[script];
    if (script == kHan) weight += counts.letters[kKana];
    if (script == kHan || script == kHangul) weight *= kWordsWorth;
    if (weight > bestWeight) {
      best = script;
      bestWeight = weight;
    }
  }
  if (bestWeight == 0) return "und";
  if (best == kHan) {
    // Japanese when kana are more than a tenth of the two; Chinese text holds next to none.
    const std::size_t kana = counts.letters[kKana], han = counts.letters[kHan];
    if (kana * 10 > kana + han) return "ja";
    return counts.traditional > counts.simplified ? "zh-Hant" : "zh-Hans";
  }
  return kTags[best];
}

}  // namespace tekora
