#!/usr/bin/env python3
"""Writes the nine data tables (assets/data/*.json) and their texts
(assets/lang/{en,zh}/content.json) from the compact definitions below.

Run from anywhere: python3 tools/gen_data.py. Output is deterministic.
Ids, hero keys and skill keys are saved by players and exchanged in bouts:
never renumber or rekey a row that has shipped.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

COLORS = "wgbpor"
CINDEX = {c: i + 1 for i, c in enumerate(COLORS)}
CGAIN = {"w": 0.5, "g": 0.6, "b": 0.8, "p": 1.1, "o": 1.5, "r": 2.0}
WTYPES = "djqg"  # blade, sword, spear, bow

EN = {}
ZH = {}


def text(key, en, zh):
    if key in EN:
        raise SystemExit("text key given twice: " + key)
    EN[key] = en
    ZH[key] = zh


# --------------------------------------------------------------------------------------------
# Heroes: 20 per colour, ids 1-120. (key, English name, Chinese name, weapon type)
# --------------------------------------------------------------------------------------------
HEROES = {
    "w": [
        ("LiuBei", "Liu Bei", "刘备", "j"), ("HuaXiong", "Hua Xiong", "华雄", "d"),
        ("YuanShu", "Yuan Shu", "袁术", "j"), ("KongRong", "Kong Rong", "孔融", "g"),
        ("TaoQian", "Tao Qian", "陶谦", "q"), ("HanFu", "Han Fu", "韩馥", "d"),
        ("LiuZhang", "Liu Zhang", "刘璋", "j"), ("ZhangLu", "Zhang Lu", "张鲁", "g"),
        ("MiZhu", "Mi Zhu", "糜竺", "q"), ("SunQian", "Sun Qian", "孙乾", "j"),
        ("JianYong", "Jian Yong", "简雍", "g"), ("MiFang", "Mi Fang", "糜芳", "d"),
        ("ZhouCang", "Zhou Cang", "周仓", "d"), ("LiaoHua", "Liao Hua", "廖化", "q"),
        ("CaiMao", "Cai Mao", "蔡瑁", "g"), ("ZhangXiu", "Zhang Xiu", "张绣", "q"),
        ("GongSunZan", "Gongsun Zan", "公孙瓒", "q"), ("LiuBiao", "Liu Biao", "刘表", "j"),
        ("ChenGong", "Chen Gong", "陈宫", "g"), ("GaoShun", "Gao Shun", "高顺", "d"),
    ],
    "g": [
        ("GuanPing", "Guan Ping", "关平", "d"), ("LiuFeng", "Liu Feng", "刘封", "q"),
        ("ChenDao", "Chen Dao", "陈到", "q"), ("MaDai", "Ma Dai", "马岱", "d"),
        ("WangPing", "Wang Ping", "王平", "g"), ("YanYan", "Yan Yan", "严颜", "d"),
        ("FaZheng", "Fa Zheng", "法正", "j"), ("MaSu", "Ma Su", "马谡", "j"),
        ("JiangWan", "Jiang Wan", "蒋琬", "g"), ("FeiYi", "Fei Yi", "费祎", "j"),
        ("LeJin", "Yue Jin", "乐进", "d"), ("LiDian", "Li Dian", "李典", "g"),
        ("YuJin", "Yu Jin", "于禁", "q"), ("CaoRen", "Cao Ren", "曹仁", "d"),
        ("CaoHong", "Cao Hong", "曹洪", "j"), ("HanDang", "Han Dang", "韩当", "g"),
        ("JiangQin", "Jiang Qin", "蒋钦", "q"), ("ChengPu", "Cheng Pu", "程普", "q"),
        ("HuangGai", "Huang Gai", "黄盖", "d"), ("ZhouTai", "Zhou Tai", "周泰", "d"),
    ],
    "b": [
        ("XuHuang", "Xu Huang", "徐晃", "d"), ("ZhangHe", "Zhang He", "张郃", "q"),
        ("PangDe", "Pang De", "庞德", "d"), ("WeiYan", "Wei Yan", "魏延", "d"),
        ("DengAi", "Deng Ai", "邓艾", "q"), ("ZhongHui", "Zhong Hui", "钟会", "j"),
        ("XunYu", "Xun Yu", "荀彧", "j"), ("XunYou", "Xun You", "荀攸", "g"),
        ("JiaXu", "Jia Xu", "贾诩", "j"), ("ChengYu", "Cheng Yu", "程昱", "g"),
        ("LuSu", "Lu Su", "鲁肃", "j"), ("LvMeng", "Lü Meng", "吕蒙", "d"),
        ("LuXun", "Lu Xun", "陆逊", "j"), ("TaiShiCi", "Taishi Ci", "太史慈", "g"),
        ("LingTong", "Ling Tong", "凌统", "q"), ("DingFeng", "Ding Feng", "丁奉", "d"),
        ("XuSheng", "Xu Sheng", "徐盛", "d"), ("ZhuRan", "Zhu Ran", "朱然", "g"),
        ("YanLiang", "Yan Liang", "颜良", "d"), ("WenChou", "Wen Chou", "文丑", "q"),
    ],
    "p": [
        ("MaChao", "Ma Chao", "马超", "q"), ("ZhangLiao", "Zhang Liao", "张辽", "d"),
        ("XiaHouDun", "Xiahou Dun", "夏侯惇", "q"), ("CaoPi", "Cao Pi", "曹丕", "j"),
        ("SunJian", "Sun Jian", "孙坚", "d"), ("SunCe", "Sun Ce", "孙策", "q"),
        ("DaQiao", "Da Qiao", "大乔", "j"), ("ZhenJi", "Zhen Ji", "甄姬", "g"),
        ("HuangYueYing", "Huang Yueying", "黄月英", "g"), ("ZhuRong", "Lady Zhurong", "祝融", "q"),
        ("MengHuo", "Meng Huo", "孟获", "d"), ("ZhangJiao", "Zhang Jiao", "张角", "j"),
        ("DongZhuo", "Dong Zhuo", "董卓", "d"), ("YuanShao", "Yuan Shao", "袁绍", "j"),
        ("HuaTuo", "Hua Tuo", "华佗", "j"), ("ZuoCi", "Zuo Ci", "左慈", "g"),
        ("YuJi", "Yu Ji", "于吉", "j"), ("CaiWenJi", "Cai Wenji", "蔡文姬", "g"),
        ("SunShangXiang", "Sun Shangxiang", "孙尚香", "g"), ("ZhangBao", "Zhang Bao", "张苞", "q"),
    ],
    "o": [
        ("GuanYu", "Guan Yu", "关羽", "d"), ("ZhangFei", "Zhang Fei", "张飞", "q"),
        ("ZhaoYun", "Zhao Yun", "赵云", "q"), ("HuangZhong", "Huang Zhong", "黄忠", "g"),
        ("ZhuGeLiang", "Zhuge Liang", "诸葛亮", "j"), ("PangTong", "Pang Tong", "庞统", "j"),
        ("JiangWei", "Jiang Wei", "姜维", "q"), ("CaoCao", "Cao Cao", "曹操", "j"),
        ("SiMaYi", "Sima Yi", "司马懿", "j"), ("GuoJia", "Guo Jia", "郭嘉", "g"),
        ("DianWei", "Dian Wei", "典韦", "d"), ("XuChu", "Xu Chu", "许褚", "d"),
        ("XiaHouYuan", "Xiahou Yuan", "夏侯渊", "g"), ("SunQuan", "Sun Quan", "孙权", "j"),
        ("ZhouYu", "Zhou Yu", "周瑜", "j"), ("GanNing", "Gan Ning", "甘宁", "d"),
        ("XiaoQiao", "Xiao Qiao", "小乔", "g"), ("DiaoChan", "Diao Chan", "貂蝉", "j"),
        ("LvBu", "Lü Bu", "吕布", "q"), ("SiMaShi", "Sima Shi", "司马师", "d"),
    ],
    # The hidden generals, in tier order 1..20 (tier k shows up at adventure level 5k).
    "r": [
        ("ShenGuoJia", "Guo Jia", "郭嘉", "g"), ("ShenZhangFei", "Zhang Fei", "张飞", "q"),
        ("ShenXiaoQiao", "Xiao Qiao", "小乔", "g"), ("ShenHuangZhong", "Huang Zhong", "黄忠", "g"),
        ("ShenJiangWei", "Jiang Wei", "姜维", "q"), ("ShenXuCu", "Xu Chu", "许褚", "d"),
        ("ShenSiMaYi", "Sima Yi", "司马懿", "j"), ("ShenGanNing", "Gan Ning", "甘宁", "d"),
        ("ShenPanTong", "Pang Tong", "庞统", "j"), ("ShenXiaHouYuan", "Xiahou Yuan", "夏侯渊", "g"),
        ("ShenLiuBei", "Liu Bei", "刘备", "j"), ("ShenGuanYu", "Guan Yu", "关羽", "d"),
        ("ShenDianWei", "Dian Wei", "典韦", "d"), ("ShenDiaoCan", "Diao Chan", "貂蝉", "j"),
        ("ShenZhuGeLiang", "Zhuge Liang", "诸葛亮", "j"), ("ShenSunQuan", "Sun Quan", "孙权", "j"),
        ("ShenCaoCao", "Cao Cao", "曹操", "j"), ("ShenZhouYu", "Zhou Yu", "周瑜", "j"),
        ("ShenZhaoYun", "Zhao Yun", "赵云", "q"), ("ShenLvBu", "Lü Bu", "吕布", "q"),
    ],
}

# --------------------------------------------------------------------------------------------
# Skills: 12 families x 4 strengths. Strength 1 for white/green heroes, 2 blue/purple,
# 3 orange, 4 hidden generals.
# --------------------------------------------------------------------------------------------
# (key stem, [en names], [zh names], pIndex, builder(strength) -> cells)
def _s(damage, count=1, frozen=0, ice=0, burn=0, burnc=0, dizzy=0, block=0, blood=0,
       buff="n", bv=0, bc=0):
    return dict(damage=damage, count=count, frozen=frozen, ice=ice, burn=burn, burnc=burnc,
                dizzy=dizzy, block=block, blood=blood, buff=buff, bv=bv, bc=bc)


SKILL_FAMILIES = [
    ("Slash", ["Cleave", "Splitting Blow", "Mountain Breaker", "Heaven Splitter"],
     ["劈斩", "裂石击", "断山斩", "开天斩"], 1,
     lambda s: _s([160, 220, 300, 350][s])),
    ("Flurry", ["Twin Strike", "Whirling Blades", "Storm of Steel", "Thousand Cuts"],
     ["双连击", "旋刃", "钢铁风暴", "千刃"], 2,
     lambda s: _s([70, 80, 90, 100][s], [2, 2, 3, 3][s])),
    ("Frost", ["Chill Touch", "Frost Bite", "Winter's Grasp", "Glacier Prison"],
     ["寒触", "霜噬", "凛冬之握", "冰封狱"], 3,
     lambda s: _s([100, 110, 120, 130][s], frozen=[1, 1, 2, 2][s], ice=[30, 50, 60, 70][s])),
    ("Blaze", ["Fire Arrow", "Burning Camp", "Chained Fire", "Inferno of the Cliffs"],
     ["火箭", "焚营", "连环火", "赤壁烈焰"], 4,
     lambda s: _s([100, 110, 120, 130][s], burn=[30, 40, 50, 60][s], burnc=[2, 3, 3, 3][s])),
    ("Daze", ["Shield Bash", "War Cry", "Thunder Roar", "Heaven's Wrath"],
     ["盾击", "震喝", "雷吼", "天威"], 5,
     lambda s: _s([100, 110, 120, 130][s], dizzy=[1, 1, 2, 2][s])),
    ("Bind", ["Pin Down", "Entangle", "Eight Gates Trap", "Stone Sentinel Maze"],
     ["压制", "缠绕", "八门金锁", "石兵八阵"], 6,
     lambda s: _s([100, 110, 120, 130][s], block=[1, 1, 2, 2][s])),
    ("Drain", ["Leech Blade", "Blood Feast", "Life Reaver", "Soul Harvest"],
     ["吸血刃", "血宴", "夺命", "噬魂"], 7,
     lambda s: _s([120, 130, 140, 150][s], blood=[20, 35, 50, 60][s])),
    ("Rally", ["Battle Focus", "War Drums", "Fury of the Tiger", "Martial Spirit"],
     ["凝神", "战鼓", "虎怒", "武魂"], 8,
     lambda s: _s([100, 110, 120, 130][s], buff="atkUp", bv=[20, 35, 50, 60][s],
                  bc=[2, 3, 3, 4][s])),
    ("Guard", ["Brace", "Iron Wall", "Tortoise Formation", "Unbreakable Bastion"],
     ["固守", "铁壁", "龟甲阵", "不破之城"], 9,
     lambda s: _s([100, 110, 120, 130][s], buff="defUp", bv=[20, 35, 50, 60][s],
                  bc=[2, 3, 3, 4][s])),
    ("Taunt", ["Taunt", "Demoralise", "Sow Discord", "Empty Fort Ruse"],
     ["嘲讽", "挫锐", "离间", "空城计"], 10,
     lambda s: _s([100, 110, 120, 130][s], buff="atkDown", bv=[20, 30, 40, 50][s],
                  bc=[2, 3, 3, 4][s])),
    ("Expose", ["Armour Break", "Sunder Guard", "Crushing Charge", "Breach the Walls"],
     ["破甲", "碎卫", "冲阵", "破城"], 11,
     lambda s: _s([100, 110, 120, 130][s], buff="defDown", bv=[20, 30, 40, 50][s],
                  bc=[2, 3, 3, 4][s])),
    ("Pierce", ["Piercing Thrust", "Spear Through", "Dragon Lance", "Peerless Charge"],
     ["穿刺", "贯枪", "龙枪", "无双冲锋"], 12,
     lambda s: _s([150, 200, 250, 300][s], buff="defDown", bv=[10, 15, 20, 25][s],
                  bc=[2, 2, 3, 3][s])),
]
HEAL_TEMPLATE = 61  # the relive and heal animation; every other template is numbered by family

SKILL_STRENGTH = {"w": 0, "g": 0, "b": 1, "p": 1, "o": 2, "r": 3}
SKILL_COUNT = {"w": 1, "g": 1, "b": 2, "p": 2, "o": 3, "r": 3}


def skill_detail(v):
    en, zh = [], []
    if v["count"] > 1:
        en.append("Strikes %d times for %d%% damage each" % (v["count"], v["damage"]))
        zh.append("连击%d次，每次造成%d%%伤害" % (v["count"], v["damage"]))
    else:
        en.append("Strikes for %d%% damage" % v["damage"])
        zh.append("造成%d%%伤害" % v["damage"])
    if v["frozen"]:
        en.append("freezes the foe for %d turns (%d%% damage per turn)" % (v["frozen"], v["ice"]))
        zh.append("冰冻敌人%d回合（每回合%d%%伤害）" % (v["frozen"], v["ice"]))
    if v["burnc"]:
        en.append("sets the foe ablaze for %d turns (%d%% damage per turn)" % (v["burnc"], v["burn"]))
        zh.append("灼烧敌人%d回合（每回合%d%%伤害）" % (v["burnc"], v["burn"]))
    if v["dizzy"]:
        en.append("stuns the foe for %d turns" % v["dizzy"])
        zh.append("眩晕敌人%d回合" % v["dizzy"])
    if v["block"]:
        en.append("holds the foe in place for %d turns" % v["block"])
        zh.append("定身敌人%d回合" % v["block"])
    if v["blood"]:
        en.append("heals for %d%% of the damage dealt" % v["blood"])
        zh.append("回复伤害%d%%的生命" % v["blood"])
    b = v["buff"]
    if b == "atkUp":
        en.append("raises own attack by %d%% for %d attacks" % (v["bv"], v["bc"]))
        zh.append("自身攻击提升%d%%，持续%d次攻击" % (v["bv"], v["bc"]))
    elif b == "defUp":
        en.append("raises own defence by %d%% for %d attacks" % (v["bv"], v["bc"]))
        zh.append("自身防御提升%d%%，持续%d次受击" % (v["bv"], v["bc"]))
    elif b == "atkDown":
        en.append("lowers the foe's attack by %d%% for %d attacks" % (v["bv"], v["bc"]))
        zh.append("敌人攻击降低%d%%，持续%d次攻击" % (v["bv"], v["bc"]))
    elif b == "defDown":
        en.append("lowers the foe's defence by %d%% for %d attacks" % (v["bv"], v["bc"]))
        zh.append("敌人防御降低%d%%，持续%d次受击" % (v["bv"], v["bc"]))
    if len(en) == 1:
        return en[0] + ".", zh[0] + "。"
    return ", ".join(en[:-1]) + " and " + en[-1] + ".", "，".join(zh) + "。"


# --------------------------------------------------------------------------------------------
# Items
# --------------------------------------------------------------------------------------------
ITEMS = {}  # id -> dict


def item(iid, label, typ, color, level, en, zh, wtype="n", money=None, hero="n", suit="n",
         props=(), detail=None):
    """props: [(code, value)] up to five; value is only read for treasures."""
    if iid in ITEMS:
        raise SystemExit("item id given twice: %d" % iid)
    if not (0 < iid < 1000):
        raise SystemExit("item id out of range: %d" % iid)
    if money is None:
        if typ == "p":
            money = 0  # colour default
        elif typ == "t":
            money = level * CINDEX[color] * 10
        else:
            money = level * CINDEX[color] * 5
    ITEMS[iid] = dict(id=iid, label=label, type=typ, color=color, level=level, wtype=wtype,
                      money=money, hero=hero, suit=suit, props=list(props))
    text("item.%d.name" % iid, en, zh)
    if detail:
        text("item.%d.detail" % iid, detail[0], detail[1])
        ITEMS[iid]["detail"] = "y"
    else:
        ITEMS[iid]["detail"] = "n"


ROLE_DETAIL = ("A rare material used in role training and at the smithy.",
               "稀有材料，用于角色修炼和铁匠铺锻造。")
CRAFT_DETAIL = ("A material used at the smithy.", "铁匠铺锻造所用的材料。")
TREASURE_MAT = ("A rare material used to enhance treasures and at the smithy.",
                "稀有材料，用于宝物强化和铁匠铺锻造。")

# (id, label, colour, money, en, zh, detail)
PROPS = [
    (22, "Chest3", "o", 0, "Gilded War Chest", "鎏金宝箱",
     ("Open it for rare materials, coins and a chance at a treasure.", "打开可获得稀有材料、金币，并有机会获得宝物。")),
    (23, "Chest2", "p", 0, "Lacquered Chest", "漆木宝箱",
     ("Open it for materials, coins and a chance at a treasure.", "打开可获得材料、金币，并有机会获得宝物。")),
    (24, "MoneyBag1", "w", 1000, "Pouch of Coins", "钱袋",
     ("Sell it for 1,000 coins.", "出售可获得1000金币。")),
    (25, "MoneyBag2", "g", 5000, "Purse of Coins", "钱囊",
     ("Sell it for 5,000 coins.", "出售可获得5000金币。")),
    (26, "MoneyBag3", "b", 20000, "Box of Coins", "钱箱",
     ("Sell it for 20,000 coins.", "出售可获得20000金币。")),
    (27, "MoneyBag4", "p", 100000, "Treasury Strongbox", "库银箱",
     ("Sell it for 100,000 coins.", "出售可获得100000金币。")),
    (28, "GoldBag", "o", 0, "Bag of Gold", "金袋",
     ("Use it to gain 1 to 10 diamonds.", "使用后获得1到10颗钻石。")),
    (29, "EnhanceStone1", "w", 0, "Forging Stone", "强化石",
     ("Enhances equipment up to +10; also used for books and the smithy.", "用于装备强化至+10，也用于兵书和锻造。")),
    (30, "EnhanceStone2", "p", 0, "Master Forging Stone", "高级强化石",
     ("Enhances equipment beyond +10; also used for books.", "用于装备强化至+10以上，也用于兵书。")),
    (31, "MagicStone", "b", 0, "Spirit Stone", "灵石",
     ("Re-rolls an item's quality and sets red stars.", "用于重铸装备品质和镶嵌红装星级。")),
    (32, "Tear", "o", 0, "Phoenix Tear", "凤凰泪",
     ("A precious drop used to enhance books.", "珍贵的泪滴，用于强化兵书。")),
    (33, "ArtifactPiece", "p", 0, "Relic Shard", "神器碎片",
     ("A shard of a lost relic, used for stars and the smithy.", "失落神器的碎片，用于升星和锻造。")),
    (34, "VipExpPotion", "o", 0, "Token of Imperial Favour", "恩宠令",
     ("Use it to gain VIP experience.", "使用后获得VIP经验。")),
    (35, "Chest1", "b", 0, "Wooden Chest", "木宝箱",
     ("Open it for common materials, coins and a chance at a treasure.", "打开可获得普通材料、金币，并有机会获得宝物。")),
    (36, "NormalDungeonTick", "b", 0, "Dungeon Pass", "副本令",
     ("Admits you to a dungeon.", "进入副本所需的令牌。")),
    (37, "HardDungeonTick", "p", 0, "Elite Dungeon Pass", "精英副本令",
     ("Admits you to an elite dungeon.", "进入精英副本所需的令牌。")),
    (38, "TowerTick", "o", 0, "Tower Token", "镇塔令",
     ("Resets a failed tower climb.", "用于重置闯塔进度。")),
    (39, "Food", "w", 0, "Fodder", "草料",
     ("Feed for scouting wild mounts.", "寻找坐骑所用的草料。")),
    (40, "PotionG", "g", 0, "Herbal Tonic", "草药汤", CRAFT_DETAIL),
    (41, "PotionB", "b", 0, "Ginseng Brew", "人参汤", CRAFT_DETAIL),
    (42, "PotionP", "p", 0, "Lingzhi Elixir", "灵芝丹", CRAFT_DETAIL),
    (43, "PotionO", "o", 0, "Golden Elixir", "金丹", CRAFT_DETAIL),
    (44, "PotionR", "r", 0, "Elixir of Ages", "长生丹", CRAFT_DETAIL),
    (45, "HempCord", "w", 0, "Hemp Cord", "麻绳", ROLE_DETAIL),
    (46, "OxHide", "g", 0, "Ox Hide", "牛皮", ROLE_DETAIL),
    (47, "HornGlue", "g", 0, "Horn Glue", "角胶", ROLE_DETAIL),
    (48, "EarthStone", "w", 0, "Earth Stone", "地灵石", ROLE_DETAIL),
    (49, "BronzeScrap", "g", 0, "Bronze Scrap", "青铜残片", ROLE_DETAIL),
    (50, "MulberrySilk", "g", 0, "Mulberry Silk", "桑蚕丝", ROLE_DETAIL),
    (51, "BirdStone", "b", 0, "Sparrow Stone", "雀灵石", ROLE_DETAIL),
    (52, "BloodStone", "p", 0, "Blood Jade", "血玉", TREASURE_MAT),
    (53, "SoleStone", "b", 0, "Heart Stone", "心石", TREASURE_MAT),
    (54, "PineResin", "w", 0, "Pine Resin", "松脂", ROLE_DETAIL),
    (55, "Cinnabar", "g", 0, "Cinnabar", "朱砂", ROLE_DETAIL),
    (56, "ElementPowder", "b", 0, "Five Elements Powder", "五行粉", ROLE_DETAIL),
    (57, "MagicPowder", "b", 0, "Mystic Powder", "玄妙粉", ROLE_DETAIL),
    (58, "IronSand", "b", 0, "Iron Sand", "铁砂", ROLE_DETAIL),
    (59, "TigerBone", "b", 0, "Tiger Bone", "虎骨", ROLE_DETAIL),
    (60, "BambooStrips", "w", 0, "Bamboo Strips", "竹片", ROLE_DETAIL),
    (61, "JadeDust", "p", 0, "Jade Dust", "玉屑", ROLE_DETAIL),
    (62, "RiverPebble", "w", 0, "River Pebble", "河石", ROLE_DETAIL),
    (63, "WolfFang", "g", 0, "Wolf Fang", "狼牙", ROLE_DETAIL),
    (64, "EagleFeather", "g", 0, "Eagle Feather", "鹰羽", ROLE_DETAIL),
    (65, "DragonTooth", "o", 0, "Dragon Tooth", "龙牙", TREASURE_MAT),
    (66, "DragonScale", "o", 0, "Dragon Scale", "龙鳞", TREASURE_MAT),
    (67, "DragonWing", "o", 0, "Dragon Wing", "龙翼",
     ("A legendary material used to enhance the highest books.", "传说中的材料，用于强化高阶兵书。")),
    (68, "StarIron", "p", 0, "Star Iron", "星铁", ROLE_DETAIL),
    (69, "MeteorOre", "p", 0, "Meteor Ore", "陨铁矿", CRAFT_DETAIL),
    (70, "DarkGold", "p", 0, "Dark Gold Ore", "乌金矿", CRAFT_DETAIL),
    (71, "CelestialJade", "o", 0, "Celestial Jade", "天玉", CRAFT_DETAIL),
    (72, "PrimalCrystal", "o", 0, "Primal Crystal", "太初晶", CRAFT_DETAIL),
]

# Expeditions: (en name, zh name); card 72 + id is the entry order of expedition id.
EXPEDITIONS = [
    ("Beyond Yangping Pass", "出阳平关"), ("Roads of Qishan", "祁山道"),
    ("Plains of Tianshui", "天水原"), ("Siege of Chencang", "陈仓之围"),
    ("Wuzhang Plains", "五丈原"), ("Wuzhang Plains: Night Raid", "五丈原·夜袭"),
    ("Wuzhang Plains: Falling Star", "五丈原·星落"), ("Wuzhang Plains: Last Stand", "五丈原·死战"),
]
EXPEDITION_LEVELS = [110, 120, 130, 140, 150, 150, 150, 150]


def build_props():
    for iid, label, color, money, en, zh, det in PROPS:
        item(iid, label, "p", color, 1, en, zh, money=money, detail=det)
    for i, (en, zh) in enumerate(EXPEDITIONS):
        item(73 + i, "Card%d" % (i + 1), "p", "g", 1, "Expedition Order: " + en, "远征令·" + zh,
             detail=("Admits you to face the commander of \"%s\"." % en, "挑战「%s」主帅所需的令牌。" % zh))


# Treasures 101-150: ten kinds in five colours.
TREASURE_KINDS = [
    ("Jade Pendant", "玉佩", ["l", "idr"]), ("Bronze Mirror", "铜镜", ["d", "er"]),
    ("Bamboo Scroll", "竹简书", ["a", "er"]), ("Incense Burner", "香炉", ["l", "mdr"]),
    ("War Drum", "战鼓", ["a", "cd"]), ("Tiger Tally", "虎符", ["a", "d"]),
    ("Silk Map", "帛图", ["l", "idr"]), ("Feather Fan", "羽扇", ["a", "c"]),
    ("Spoon Compass", "司南", ["d", "mdr"]), ("Oracle Bone", "龟甲", ["l", "er"]),
]
TREASURE_PREFIX = {"w": ("Plain", "粗制"), "g": ("Fine", "精制"), "b": ("Superior", "上品"),
                   "p": ("Precious", "珍品"), "o": ("Peerless", "绝品")}
TREASURE_LEVELS = {
    "w": [1, 3, 5, 6, 8, 9, 10, 12, 13, 15],
    "g": [10, 12, 14, 17, 19, 21, 23, 25, 28, 30],
    "b": [25, 28, 30, 33, 36, 38, 41, 44, 47, 50],
    "p": [40, 43, 46, 50, 53, 56, 60, 63, 66, 70],
    "o": [60, 64, 68, 73, 77, 82, 86, 90, 95, 100],
}
BEASTS = ["xuanwu", "zhuque", "baihu", "qinglong", "qilin"]


def treasure_value(code, color, j):
    flat = {"w": 60, "g": 120, "b": 300, "p": 600, "o": 1000}[color]
    step = {"w": 10, "g": 20, "b": 22, "p": 33, "o": 55}[color]
    if code in ("l", "a"):
        return flat + step * j
    if code in ("d", "c", "cd"):
        return (flat + step * j) // 3
    rate = {"w": 3, "g": 5, "b": 8, "p": 10, "o": 12}[color]
    return rate + j // 3  # idr, mdr, er


def build_treasures():
    for ci, color in enumerate("wgbpo"):
        for j, (en, zh, codes) in enumerate(TREASURE_KINDS):
            iid = 101 + ci * 10 + j
            props = [(c, treasure_value(c, color, j)) for c in codes]
            if color == "w" and j < 5:
                props = props[:1]
            if color == "b":
                props.append([("cdr", 5), ("dir", 3), ("drr", 2)][j % 3])
            if color == "p":
                props.append([("cr", 2), ("cdr", 8)][j % 2])
            if color == "o":
                props.append([("hr", 1), ("rc", 1), ("hr", 2)][j % 3])
                props.append((BEASTS[j % 5], 3 + j // 2))
            item(iid, "Treasure" + color.upper() + str(j + 1), "t", color, TREASURE_LEVELS[color][j],
                 TREASURE_PREFIX[color][0] + " " + en, TREASURE_PREFIX[color][1] + zh, props=props)
    # Red treasures 151-170.
    reds = [
        (151, 50, "Seal of the Peach Garden Oath", "桃园结义印信", [("l", 1500), ("a", 1500), ("rc", 1), ("hr", 2)]),
        (152, 60, "Art of War Bamboo Scroll", "兵法竹简", [("a", 1800), ("d", 600), ("dir", 3), ("hr", 2)]),
        (153, 70, "Tiger Tally of the Central Plains", "中原虎符", [("l", 2000), ("d", 650), ("drr", 3), ("rc", 1)]),
        (154, 85, "Mirror of the Bronze Sparrow", "铜雀宝镜", [("l", 2300), ("a", 2300), ("rr", 1), ("hr", 3)]),
        (155, 100, "Crown of the Son of Heaven", "天子冠冕", [("l", 2800), ("a", 2800), ("drr", 4), ("rc", 2), ("hr", 3)]),
        (156, 50, "Divine Search Manual", "神搜秘籍", [("xiulian", 10), ("l", 500), ("a", 500)]),
        (157, 60, "Qilin Horn Amulet", "麒麟角护符", [("l", 1700), ("d", 550), ("qilin", 5), ("hr", 2)]),
        (158, 65, "Azure Dragon Pearl", "青龙珠", [("a", 1800), ("cd", 600), ("qinglong", 5), ("rr", 1)]),
        (159, 70, "White Tiger Fang Charm", "白虎牙坠", [("a", 1900), ("l", 1900), ("baihu", 6), ("hr", 2)]),
        (160, 75, "Vermilion Bird Feather", "朱雀羽", [("l", 2000), ("er", 15), ("zhuque", 6), ("rc", 1)]),
        (161, 80, "Black Tortoise Shell", "玄武甲片", [("d", 700), ("l", 2100), ("xuanwu", 7), ("drr", 3)]),
        (162, 90, "Book of the Great Peace", "太平要术", [("a", 2400), ("sr", 3), ("hr", 2), ("rc", 1)]),
        (163, 100, "Wooden Ox Blueprint", "木牛流马图", [("l", 2600), ("idr", 20), ("mdr", 20), ("hr", 3)]),
        (164, 110, "Star Chart of Wuzhang", "五丈原星图", [("a", 2700), ("l", 2700), ("rr", 2), ("drr", 4)]),
        (165, 120, "Heir Jade of the Realm", "传国玉玺", [("l", 2800), ("a", 2800), ("rc", 2), ("hr", 3), ("drr", 4)]),
        (166, 130, "Red Cliff War Banner", "赤壁战旗", [("a", 2900), ("dir", 4), ("cdr", 5), ("rr", 2), ("hr", 3)]),
        (167, 140, "Seven-Star Lamp", "七星灯", [("l", 3000), ("rr", 2), ("rc", 2), ("drr", 5), ("hr", 3)]),
        (168, 145, "Tripod of the Nine Provinces", "九州鼎", [("l", 3000), ("d", 1000), ("drr", 5), ("hr", 3)]),
        (169, 150, "Mandate of Heaven Edict", "天命诏书", [("a", 3000), ("l", 3000), ("rc", 2), ("hr", 3), ("rr", 2)]),
        (170, 150, "Bronze Sparrow Terrace Key", "铜雀台钥", [("a", 3000), ("cd", 1000), ("dir", 4), ("hr", 3)]),
    ]
    for iid, level, en, zh, props in reds:
        det = None
        if iid == 156:
            det = ("Needed worn for role training; raises its success rate.", "角色修炼时必须佩戴，提升修炼成功率。")
        item(iid, "TreasureR%d" % (iid - 150), "t", "r", level, en, zh, props=props, detail=det)


# Extra property codes per slot, taken in order by how many the colour grants.
SLOT_CODES = {
    "w": ["a", "cd", "c", "er", "idr"],
    "h": ["l", "r", "mdr", "d", "blr"],
    "a": ["d", "l", "bdr", "r", "idr"],
    "s": ["cd", "c", "er", "idr", "a"],
    "m": ["a", "l", "bar", "mdr", "blr"],
}
CODE_COUNT = {"w": 1, "g": 2, "b": 3, "p": 3, "o": 4, "r": 4}


def gear_props(slot, color, n=None, first=()):
    n = CODE_COUNT[color] if n is None else n
    codes = list(first) + [c for c in SLOT_CODES[slot] if c not in first]
    return [(c, 0) for c in codes[:n]]


SEAL_OFFICES = [
    ("Village Head", "亭长"), ("Constable", "游徼"), ("Registrar", "主簿"), ("County Magistrate", "县令"),
    ("Commandant", "都尉"), ("Cavalry Commandant", "骑都尉"), ("Colonel", "校尉"), ("Major", "司马"),
    ("Grand Administrator", "太守"), ("Inspector", "刺史"), ("Provincial Governor", "州牧"),
    ("Palace Attendant", "侍中"), ("Minister of Works", "司空"), ("Minister over the Masses", "司徒"),
    ("Grand Commandant", "太尉"), ("General of the Household", "中郎将"), ("Lieutenant General", "偏将军"),
    ("Assistant General", "裨将军"), ("General of the Van", "前将军"), ("General of the Rear", "后将军"),
    ("General of the Left", "左将军"), ("General of the Right", "右将军"),
    ("General of Chariots and Cavalry", "车骑将军"), ("General of Agile Cavalry", "骠骑将军"),
    ("Grand General", "大将军"), ("Imperial Chancellor", "丞相"), ("Marquis", "列侯"),
    ("Duke", "国公"), ("King", "王"), ("Son of Heaven", "天子"),
]


def band_color(level, bands):
    for top, color in bands:
        if level <= top:
            return color
    return bands[-1][1]


SEAL_BANDS = [(10, "w"), (35, "g"), (60, "b"), (85, "p"), (999, "o")]
MOUNT_BANDS = [(10, "w"), (35, "g"), (60, "b"), (85, "p"), (999, "o")]

MOUNT_NAMES = {
    201: ("Farm Nag", "驽马"), 202: ("Pack Mule", "驮骡"), 203: ("Grey Donkey", "灰驴"),
    204: ("Hill Pony", "山地马"), 205: ("Bay Horse", "枣红马"), 207: ("Dappled Courser", "青骢马"),
    208: ("Piebald Mare", "花斑马"), 209: ("Steppe Horse", "草原马"), 210: ("Xiliang Charger", "西凉马"),
    211: ("Yellow Dun", "黄骠马"), 212: ("Black Steed", "乌骓马"), 213: ("Jade-Flower Horse", "玉花骢"),
    214: ("Dawn Runner", "追风驹"), 215: ("Ferghana Horse", "大宛马"), 216: ("Blood-Sweating Steed", "汗血马"),
    217: ("White Dragon Colt", "白龙驹"), 218: ("Shadowless", "绝影"), 219: ("Flying Lightning", "飞电"),
    220: ("Lone Star", "的卢"), 221: ("Cloud Treader", "踏云"), 222: ("Frost Mane", "霜鬃"),
    223: ("Thunder Hoof", "雷蹄"), 224: ("Night-Shining White", "照夜白"), 225: ("Wind Chaser", "逐风"),
    226: ("Sun Chaser", "逐日"), 227: ("Crimson Hare", "赤兔"), 228: ("Heavenly Steed", "天马"),
    229: ("Storm Stallion", "暴风骏"), 230: ("Sky Roamer", "腾空"),
}

TIER_LEVELS = [1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 115, 130, 145]
TIER_COLORS = [("w", "g"), ("w", "g"), ("g", "b"), ("g", "b"), ("b", "p"), ("b", "p"), ("b", "p"),
               ("p", "o"), ("p", "o"), ("p", "o"), ("p", "o"), ("p", "o"), ("p", "o"), ("p", "o")]
TIER_PREFIX = [("Wooden", "木"), ("Bronze", "青铜"), ("Iron", "铁"), ("Steel", "钢"),
               ("Tempered", "精钢"), ("Cloud-Pattern", "云纹"), ("Tiger-Tooth", "虎牙"),
               ("Dragon-Bone", "龙骨"), ("Thunder", "雷鸣"), ("Phoenix", "凤翎"),
               ("Heavenly", "天罡"), ("Starfall", "陨星"), ("Primordial", "太初"),
               ("Everlasting", "万古")]
PIECE = {"d": ("Blade", "刀"), "j": ("Sword", "剑"), "q": ("Spear", "枪"), "g": ("Bow", "弓"),
         "h": ("Helm", "盔"), "a": ("Armour", "甲"), "s": ("Seal", "印"), "m": ("Steed", "驹"),
         "t": ("Tally", "符")}
TIER_PIECES = ["d", "j", "q", "g", "h", "a"]


def tier_item_id(tier, piece, rare=False):
    return 231 + 12 * tier + (6 if rare else 0) + TIER_PIECES.index(piece)


def build_seals_and_mounts():
    for k in range(30):
        iid = 171 + k
        level = 1 if k == 0 else 5 * k
        color = band_color(level, SEAL_BANDS)
        en, zh = SEAL_OFFICES[k]
        item(iid, "Seal%d" % level, "s", color, level, "Seal of the " + en, zh + "之印",
             props=gear_props("s", color))
    item(206, "StarterSeal", "s", "g", 5, "Seal of the Volunteer Captain", "义军队长之印",
         props=gear_props("s", "g"))
    levels = {201: 1, 202: 1, 203: 2, 204: 2, 205: 3, 207: 3, 208: 5}
    for i in range(22):
        levels[209 + i] = 10 + 5 * i
    for iid in sorted(levels):
        level = levels[iid]
        color = "g" if iid in (207, 208) else band_color(level, MOUNT_BANDS)
        en, zh = MOUNT_NAMES[iid]
        item(iid, "Mount%d" % iid, "m", color, level, en, zh, props=gear_props("m", color))


def build_tier_gear():
    for t, level in enumerate(TIER_LEVELS):
        for rare in (False, True):
            color = TIER_COLORS[t][1 if rare else 0]
            for piece in TIER_PIECES:
                iid = tier_item_id(t, piece, rare)
                en = TIER_PREFIX[t][0] + " " + PIECE[piece][0]
                zh = TIER_PREFIX[t][1] + PIECE[piece][1]
                if rare:
                    en, zh = "Master " + en, "名匠" + zh
                if piece in WTYPES:
                    item(iid, "T%d%s%s" % (level, piece, "R" if rare else ""), "w", color, level, en, zh,
                         wtype=piece, props=gear_props("w", color))
                else:
                    item(iid, "T%d%s%s" % (level, piece, "R" if rare else ""), piece, color, level, en, zh,
                         props=gear_props(piece, color))


# Red sets: (first id, level, en, zh, beast code on the mount, pair suit)
BEAST_SETS = [
    (402, 60, "Black Tortoise", "玄武", "zhuque", "bdr"),
    (406, 70, "Vermilion Bird", "朱雀", "baihu", "bar"),
    (410, 80, "White Tiger", "白虎", "qinglong", "blr"),
    (414, 90, "Azure Dragon", "青龙", "qilin", "idr"),
    (418, 100, "Qilin", "麒麟", None, "er"),
]
RED_SETS = [  # ids 468 + 5s: helmet, armour, seal, mount, treasure
    (110, "Tiger Guard", "虎卫", "bar"), (120, "White Plume", "白毦", "blr"),
    (130, "Flying Army", "飞军", "bdr"), (140, "Formation Breaker", "陷阵", "er"),
    (150, "Tiger and Leopard", "虎豹", "bar"),
]
RED_PAIRS = [(462, 20, "Ember Guard", "烬卫", "l"), (464, 30, "Crimson Guard", "赤卫", "a"),
             (466, 40, "Flame Guard", "焰卫", "d")]

RED_WEAPON_ROT = "jqgd"  # the starter's sword leads tier 0, so 422 and 448 are swords
RED_WEAPON_LEVELS = [5, 10, 20, 30, 40, 50, 60, 70, 85, 100]
RED_TIER_PREFIX = [("Ember", "余烬"), ("Crimson", "赤红"), ("Blazing", "烈焰"), ("Scarlet", "绯炎"),
                   ("Vermilion", "朱炎"), ("Sunfire", "烈阳"), ("Blood Moon", "血月"),
                   ("Warlord's", "霸将"), ("Overlord's", "霸王"), ("Conqueror's", "征天"),
                   ("Heaven-Rending", "裂天"), ("Earth-Shaking", "撼地"), ("Realm-Uniting", "一统")]
# Bound weapons: id -> (hero key, bonus code, en, zh)
BOUND = {
    422: ("LiuBei", "a", "Twin Oath Swords", "雌雄双股剑"),
    440: ("SunShangXiang", "cd", "Bow of the Warrior Princess", "弓腰姬之弓"),
    442: ("MaChao", "a", "Tiger-Head Spear", "虎头湛金枪"),
    444: ("DianWei", "cd", "Twin Iron Halberds", "双铁戟"),
    446: ("XiaHouYuan", "dir", "Swift Wind Bow", "疾风弓"),
    447: ("ZhangLiao", "a", "Hooked Moon Blade", "钩月刀"),
    452: ("ZhaoYun", "cd", "Dragon-Gall Spear", "龙胆亮银枪"),
    453: ("HuangZhong", "dir", "Gold-Stone Bow", "金石弓"),
    455: ("ZhangFei", "a", "Serpent Spear", "丈八蛇矛"),
    457: ("GuanYu", "a", "Green Dragon Crescent Blade", "青龙偃月刀"),
    458: ("LvBu", "dir", "Sky-Piercing Halberd", "方天画戟"),
    461: ("CaoCao", "cd", "Heaven-Leaning Sword", "倚天剑"),
}


def red_weapon_id(tier, wtype):
    k = (RED_WEAPON_ROT.index(wtype) - tier) % 4
    return 422 + 4 * tier + k


def build_red_gear():
    item(399, "MountShiZi", "m", "r", 50, "Golden Lion", "金狮", props=gear_props("m", "r", first=["xuanwu"]))
    item(400, "ShiZiHelm", "h", "r", 50, "Lion King Helm", "狮王盔", suit="bar", props=gear_props("h", "r"))
    item(401, "ShiZiArmour", "a", "r", 50, "Lion King Armour", "狮王甲", suit="bar", props=gear_props("a", "r"))
    for b, level, en, zh, beast, suit in BEAST_SETS:
        first = [beast] if beast else []
        n = 5 if level >= 100 else 4
        item(b, "Mount" + en.replace(" ", ""), "m", "r", level, en, zh, props=gear_props("m", "r", n, first))
        item(b + 1, en.replace(" ", "") + "Seal", "s", "r", level, en + " Seal", zh + "印", props=gear_props("s", "r", n))
        item(b + 2, en.replace(" ", "") + "Helm", "h", "r", level, en + " Helm", zh + "盔", suit=suit,
             props=gear_props("h", "r", n))
        item(b + 3, en.replace(" ", "") + "Armour", "a", "r", level, en + " Armour", zh + "甲", suit=suit,
             props=gear_props("a", "r", n))
    for t, level in enumerate(RED_WEAPON_LEVELS):
        for k in range(4):
            iid = 422 + 4 * t + k
            wt = RED_WEAPON_ROT[(k + t) % 4]
            hero, suit, en, zh = BOUND.get(iid, ("n", "n", None, None))
            if en is None:
                en = RED_TIER_PREFIX[t][0] + " " + PIECE[wt][0]
                zh = RED_TIER_PREFIX[t][1] + PIECE[wt][1]
            n = 5 if level >= 100 else 4
            item(iid, "RedW%d%s" % (level, wt), "w", "r", level, en, zh, wtype=wt, hero=hero, suit=suit,
                 props=gear_props("w", "r", n))
    for hid, level, en, zh, suit in RED_PAIRS:
        item(hid, en.replace(" ", "") + "Helm", "h", "r", level, en + " Helm", zh + "盔", suit=suit,
             props=gear_props("h", "r"))
        item(hid + 1, en.replace(" ", "") + "Armour", "a", "r", level, en + " Armour", zh + "甲", suit=suit,
             props=gear_props("a", "r"))
    for s, (level, en, zh, suit) in enumerate(RED_SETS):
        b = 468 + 5 * s
        tag = en.replace(" ", "")
        item(b, tag + "Helm", "h", "r", level, en + " Helm", zh + "盔", suit=suit, props=gear_props("h", "r", 5))
        item(b + 1, tag + "Armour", "a", "r", level, en + " Armour", zh + "甲", suit=suit, props=gear_props("a", "r", 5))
        item(b + 2, tag + "Seal", "s", "r", level, en + " Seal", zh + "印", props=gear_props("s", "r", 5))
        item(b + 3, tag + "Mount", "m", "r", level, en + " Charger", zh + "战驹", props=gear_props("m", "r", 5))
        item(b + 4, tag + "Tally", "t", "r", level, en + " Tally", zh + "兵符",
             props=[("l", 2500 + 100 * s), ("a", 2500 + 100 * s), ("drr", 3 + s // 2), ("hr", 2), ("rc", 1)])
    for t, level in enumerate([120, 135, 150]):
        for k, wt in enumerate(WTYPES):
            iid = 493 + 4 * t + k
            en = RED_TIER_PREFIX[10 + t][0] + " " + PIECE[wt][0]
            zh = RED_TIER_PREFIX[10 + t][1] + PIECE[wt][1]
            item(iid, "RedW%d%s" % (level, wt), "w", "r", level, en, zh, wtype=wt, props=gear_props("w", "r", 5))
    item(505, "ImperialHelm", "h", "r", 145, "Imperial Guard Helm", "羽林盔", suit="l", props=gear_props("h", "r", 5))
    item(506, "ImperialArmour", "a", "r", 145, "Imperial Guard Armour", "羽林甲", suit="l",
         props=gear_props("a", "r", 5))
    item(507, "ImperialSeal", "s", "r", 145, "Imperial Guard Seal", "羽林印", props=gear_props("s", "r", 5))
    item(508, "ReserveEquip", "w", "r", 150, "Sword of the Founding Emperor", "高祖斩蛇剑", wtype="j",
         props=gear_props("w", "r", 5))


# --------------------------------------------------------------------------------------------
# Stages
# --------------------------------------------------------------------------------------------
ADVENTURES = [
    ("Zhuo Commandery", "涿郡"), ("Peach Garden", "桃园"), ("Yellow Turban Camps", "黄巾营寨"),
    ("Sishui Pass", "汜水关"), ("Hulao Pass", "虎牢关"), ("Burning Luoyang", "火烧洛阳"),
    ("Xu Province", "徐州"), ("Xiapi", "下邳"), ("Guandu", "官渡"), ("Runan", "汝南"),
    ("Xinye", "新野"), ("Changban Slope", "长坂坡"), ("Red Cliffs", "赤壁"), ("Jing Province", "荆州"),
    ("Luo City", "雒城"), ("Hanzhong", "汉中"), ("Fan Castle", "樊城"), ("Yiling", "夷陵"),
    ("Nanzhong", "南中"), ("Wuzhang Plains", "五丈原"),
]
DUNGEONS = [
    ("Bandit Hideout", "山贼寨"), ("Yellow Turban Altar", "黄巾祭坛"), ("Hulao Gate", "虎牢关门"),
    ("Chang'an Palace", "长安宫"), ("White Gate Tower", "白门楼"), ("Yan Ford", "延津渡"),
    ("Wuchao Granary", "乌巢粮仓"), ("Bowang Slope", "博望坡"), ("Dangyang Bridge", "当阳桥"),
    ("Ruxu Ford", "濡须口"), ("Tong Pass", "潼关"), ("Jiameng Pass", "葭萌关"),
    ("Dingjun Mountain", "定军山"), ("Xiaoyao Ford", "逍遥津"), ("Maicheng", "麦城"),
    ("Baidi City", "白帝城"), ("Lu River", "泸水"), ("Jieting", "街亭"), ("Jiange Pass", "剑阁"),
]
HARD_DUNGEONS = [
    ("Dong Zhuo's Meiwu", "郿坞"), ("Bronze Sparrow Terrace", "铜雀台"), ("Hefei Walls", "合肥城"),
    ("Yangping Pass", "阳平关"), ("Wancheng Night", "宛城之夜"), ("Chibi Fire Ships", "赤壁火船"),
    ("Stone Sentinel Maze", "八阵图"), ("Mianzhu", "绵竹"),
]


def main():
    build_props()
    build_treasures()
    build_seals_and_mounts()
    build_tier_gear()
    build_red_gear()

    # ---- heroes and skills -------------------------------------------------------------
    heroes = []  # dicts in id order
    for ci, color in enumerate(COLORS):
        for j, (key, en, zh, wt) in enumerate(HEROES[color]):
            hid = ci * 20 + j + 1
            if color == "r":
                en, zh = "Ascended " + en, "神" + zh
            heroes.append(dict(id=hid, key=key, en=en, zh=zh, color=color, wtype=wt, tier=j + 1))
    hero_by_key = {h["key"]: h for h in heroes}

    skills = []  # (key, family, strength)
    used = set()
    for h in heroes:
        st = SKILL_STRENGTH[h["color"]]
        keys = []
        for k in range(SKILL_COUNT[h["color"]]):
            fam = (h["id"] + 5 * k) % len(SKILL_FAMILIES)
            keys.append("%s%d" % (SKILL_FAMILIES[fam][0], st + 1))
            used.add((fam, st))
        h["skills"] = keys + ["n"] * (3 - len(keys))
    for fam in range(len(SKILL_FAMILIES)):
        for st in range(4):
            skills.append((fam, st))

    # ---- adventure --------------------------------------------------------------------
    adventure = []
    home = {}  # hero key -> lowest adventure level it appears at
    for k in range(1, 21):
        band = "wgbpo"[(k - 1) // 4]
        pool = [h for h in heroes if h["color"] == band]
        slots = []
        for s in range(6):
            n = ((k - 1) % 4) * 6 + s
            h = pool[n % 20] if n < 20 else pool[(n - 20) * 5 + 2]
            level = 5 * k - 4 + max(0, s - 1)
            slots.append((level, h["key"]))
            home.setdefault(h["key"], level)
        adventure.append((k, slots))
    for h in heroes:
        if h["color"] == "r":
            home[h["key"]] = 5 * h["tier"]

    # ---- hero drop lists -----------------------------------------------------------------
    materials = {
        "w": [45, 48, 54, 60, 62],
        "g": [46, 47, 49, 50, 55, 63, 64],
        "b": [51, 53, 56, 57, 58, 59, 31],
        "p": [61, 68, 52, 33, 30, 37, 69, 70],
        "o": [65, 66, 67, 32, 38, 71, 72, 69, 70],
        "r": [52, 65, 66, 67, 53],
    }
    seals = sorted(i for i in ITEMS if 171 <= i <= 200)
    mounts = sorted(i for i in ITEMS if 201 <= i <= 230 and ITEMS[i]["type"] == "m")

    def best_below(ids, level):
        fit = [i for i in ids if ITEMS[i]["level"] <= level]
        return max(fit, key=lambda i: (ITEMS[i]["level"], i)) if fit else ids[0]

    red_non_weapons = [(20, [462, 463]), (30, [464, 465]), (40, [466, 467]), (50, [400, 401, 399]),
                       (60, [404, 405, 403]), (70, [408, 409, 407]), (80, [412, 413, 411]),
                       (90, [416, 417, 415]), (100, [420, 421, 419])]
    red_treasures = sorted(i for i in ITEMS if 151 <= i <= 170 and i != 156)
    for h in heroes:
        c = h["color"]
        hl = home[h["key"]]
        mats = materials[c]
        drop = [mats[h["id"] % len(mats)]]
        if c != "r":
            t = max(i for i, lv in enumerate(TIER_LEVELS) if lv <= hl)
            drop.append(tier_item_id(t, h["wtype"]))
            other = h["id"] % 4
            if other == 0:
                drop.append(tier_item_id(t, "h"))
            elif other == 1:
                drop.append(tier_item_id(t, "a"))
            elif other == 2:
                drop.append(best_below(seals, hl))
            else:
                drop.append(best_below(mounts, hl))
            drop.append(101 + "wgbpo".index(c) * 10 + h["id"] % 10 if h["id"] % 2 == 0 else 0)
        else:
            tier = h["tier"]
            level = 5 * tier
            if tier <= 2:
                drop.append(422)
            elif h["key"] == "ShenGuanYu":
                drop.append(448)
            else:
                rt = max(i for i, lv in enumerate(RED_WEAPON_LEVELS) if lv <= level)
                drop.append(red_weapon_id(rt, h["wtype"]))
            pieces = [p for lv, ids in red_non_weapons if lv <= level for p in ids]
            drop.append(pieces[-1 - tier % min(3, len(pieces))] if pieces else 0)
            fit = [i for i in red_treasures if ITEMS[i]["level"] <= level]
            drop.append(fit[tier % len(fit)] if fit else 0)
        h["items"] = drop

    # ---- dungeons ------------------------------------------------------------------------
    def pool_for(level, salt):
        if level <= 20:
            band = "w"
        elif level <= 40:
            band = "g"
        elif level <= 60:
            band = "b"
        elif level <= 80:
            band = "p"
        elif level <= 100:
            band = "o"
        else:
            band = "o" if salt % 2 == 0 else "r"
        return [h for h in heroes if h["color"] == band]

    dungeons = []
    for k in range(1, 20):
        level = 5 * k + 5
        pool = pool_for(level, k)
        enemies = [(level + s, pool[(3 * k + s) % 20]["key"]) for s in range(5)]
        t = max(i for i, lv in enumerate(TIER_LEVELS) if lv <= level)
        band = "wgbpo"[min(4, (level - 1) // 20)]
        rewards = [tier_item_id(t, TIER_PIECES[k % 6], rare=True),
                   101 + "wgbpo".index(band) * 10 + k % 10, [30, 31, 32, 52][k % 4], 0]
        dungeons.append((k, level, enemies, rewards, DUNGEONS[k - 1]))
    hell = [471, 472, 476, 477, 481, 482, 486, 487]
    for k in range(8):
        did = 101 + k
        level = 30 + 10 * k
        pool = pool_for(level, k)
        enemies = [(level + s, pool[(7 * k + 2 * s + 1) % 20]["key"]) for s in range(5)]
        t = max(i for i, lv in enumerate(TIER_LEVELS) if lv <= level)
        rt = max(i for i, lv in enumerate(RED_WEAPON_LEVELS) if lv <= level)
        red = red_weapon_id(rt, WTYPES[k % 4]) if k % 2 == 0 else [p for lv, ids in red_non_weapons
                                                                     if lv <= level for p in ids][-1]
        rewards = [tier_item_id(t, TIER_PIECES[(k + 3) % 6], rare=True), red, [38, 30][k % 2], hell[k]]
        dungeons.append((did, level, enemies, rewards, HARD_DUNGEONS[k]))

    # ---- tower -------------------------------------------------------------------------
    tower = []
    for f in range(1, 61):
        base = 10 + 2 * f
        pool = pool_for(base, f)
        enemies = []
        for s in range(5):
            level = base + (2 if s == 4 else 0)
            enemies.append((level, pool[(f * 3 + s * 4) % 20]["key"]))
        rewards = [(0, 0), (0, 0), (0, 0)]
        if f % 2 == 0:
            rewards[0] = (29, 10 * f)
            rewards[1] = (31, f // 2)
            if f % 10 == 0:
                rewards[2] = (38, 1)
            elif f >= 30:
                rewards[2] = (33, f // 10)
        tower.append((f, enemies, rewards))

    # ---- expeditions -------------------------------------------------------------------
    expeditions = []
    orange = [h for h in heroes if h["color"] == "o"]
    red = [h for h in heroes if h["color"] == "r"]
    for e in range(1, 9):
        level = EXPEDITION_LEVELS[e - 1]
        slots = []
        for j in range(25):
            lv = level - 10 + (10 * j) // 24
            pool = orange if j % 3 != 2 else red
            slots.append((lv, pool[(e * 7 + j) % 20]["key"]))
        slots.append((level + 10, red[(e * 3 + 19) % 20]["key"]))
        s = min(e - 1, 4)
        near = [i for i in range(493, 505) if ITEMS[i]["level"] <= level + 10]
        rewards = [72 + e, near[(e - 1) % len(near)], 471 + 5 * s, 472 + 5 * s, 470 + 5 * s, 508]
        expeditions.append((e, level, slots, rewards, 72 + e))

    # ---- smithy --------------------------------------------------------------------------
    def band_material(level):
        table = [(9, 45), (19, 54), (29, 60), (39, 62), (49, 46), (59, 47), (69, 49), (79, 50),
                 (89, 55), (99, 63), (109, 64), (129, 69), (149, 70), (999, 71)]
        return band_color(level, table)

    smithy = []
    for iid in sorted(ITEMS):
        it = ITEMS[iid]
        lv = it["level"]
        mats = []
        if it["type"] in "whasm" and it["color"] != "r":
            mats = [(29, lv), (band_material(lv), lv // 10 + 1)]
            if 231 <= iid <= 398 and (iid - 231) % 12 >= 6:  # the rare half of a gear tier
                mats.append((31, max(1, lv // 5)))
        elif it["type"] == "w" and (422 <= iid <= 461 or 493 <= iid <= 504):
            mats = [(33, lv * 2), (52, max(1, lv // 5)), (65, max(1, lv // 10))]
        elif iid == 30:
            mats = [(29, 20)]
        elif iid == 37:
            mats = [(36, 3)]
        elif iid == 38:
            mats = [(37, 5)]
        elif 73 <= iid <= 80:
            mats = [(33, 50), (52, 10)]
        if mats:
            smithy.append((iid, 0, mats))

    # ---- shop ----------------------------------------------------------------------------
    shop = [(1, 29, 100, 10), (2, 30, 10, 20), (3, 31, 10, 10), (4, 32, 5, 30), (5, 33, 5, 30),
            (6, 36, 5, 10), (7, 37, 5, 20), (8, 38, 1, 30), (9, 39, 50, 5), (10, 52, 5, 30),
            (11, 35, 1, 20), (12, 23, 1, 60)]
    sid = 101
    for mid in range(45, 73):
        c = ITEMS[mid]["color"]
        shop.append((sid, mid, {"w": 20, "g": 15, "b": 10, "p": 10, "o": 5, "r": 5}[c],
                     {"w": 20, "g": 25, "b": 30, "p": 40, "o": 60, "r": 60}[c]))
        sid += 1
    for cid in range(73, 81):
        shop.append((sid, cid, 1, 50))
        sid += 1
    for tid, price in [(131, 100), (134, 120), (137, 150), (141, 200), (144, 250), (148, 300)]:
        shop.append((sid, tid, 1, price))
        sid += 1
    for rid, price in [(426, 500), (434, 800), (463, 800), (405, 1200), (413, 1600), (448, 2000)]:
        shop.append((sid, rid, 1, price))
        sid += 1

    # ---- texts for stages, heroes, skills ------------------------------------------------
    for k, (en, zh) in enumerate(ADVENTURES, start=1):
        text("adventure.%d.name" % k, en, zh)
    for did, level, enemies, rewards, (en, zh) in dungeons:
        text("dungeon.%d.name" % did, en, zh)
    for e, (en, zh) in enumerate(EXPEDITIONS, start=1):
        text("expedition.%d.name" % e, en, zh)
    for h in heroes:
        text("hero.%d" % h["id"], h["en"], h["zh"])
    for fam, st in skills:
        stem, ens, zhs, pidx, build = SKILL_FAMILIES[fam]
        v = build(st)
        key = "%s%d" % (stem, st + 1)
        text("skill.%s.name" % key, ens[st], zhs[st])
        den, dzh = skill_detail(v)
        text("skill.%s.detail" % key, den, dzh)

    # ---- write ---------------------------------------------------------------------------
    tables = {}
    head = ["id", "label", "detail", "image", "type", "wType", "level", "money", "color", "hero", "suit"]
    kinds = ["int", "-", "string", "string", "string", "string", "int", "int", "string", "string", "string"]
    for i in range(5):
        head += ["value%d" % i, "property%d" % i]
        kinds += ["int", "string"]
    rows = [head, kinds]
    for iid in sorted(ITEMS):
        it = ITEMS[iid]
        row = [iid, it["label"], it["detail"], str(iid), it["type"], it["wtype"], it["level"], it["money"],
               it["color"], it["hero"], it["suit"]]
        props = it["props"] + [("n", 0)] * (5 - len(it["props"]))
        for code, value in props:
            row += [value, code]
        rows.append(row)
    tables["item"] = rows

    head = ["id", "label"]
    kinds = ["int", "-"]
    for i in range(6):
        head += ["enemyLevel%d" % i, "enemy%d" % i]
        kinds += ["int", "string"]
    rows = [head, kinds]
    for k, slots in adventure:
        row = [k, ADVENTURES[k - 1][0]]
        for level, key in slots:
            row += [level, key]
        rows.append(row)
    tables["adventure"] = rows

    rows = [["id", "index", "image", "label", "color", "wType", "skill0", "skill1", "skill2",
             "item0", "item1", "item2", "item3"],
            ["int", "string", "string", "-", "string", "string", "string", "string", "string",
             "int", "int", "int", "int"]]
    for h in heroes:
        rows.append([h["id"], h["key"], h["key"], h["en"], h["color"], h["wtype"]] + h["skills"] + h["items"])
    tables["hero"] = rows

    head = ["id", "label", "level"]
    kinds = ["int", "-", "int"]
    for i in range(5):
        head += ["enemyLevel%d" % i, "enemy%d" % i]
        kinds += ["int", "string"]
    head += ["itemId%d" % i for i in range(4)]
    kinds += ["int"] * 4
    rows = [head, kinds]
    for did, level, enemies, rewards, (en, zh) in dungeons:
        row = [did, en, level]
        for lv, key in enemies:
            row += [lv, key]
        rows.append(row + rewards)
    tables["dungeon"] = rows

    head = ["id"]
    kinds = ["int"]
    for i in range(5):
        head += ["enemyLevel%d" % i, "enemy%d" % i]
        kinds += ["int", "string"]
    for i in range(3):
        head += ["itemId%d" % i, "itemCount%d" % i]
        kinds += ["int", "int"]
    rows = [head, kinds]
    for f, enemies, rewards in tower:
        row = [f]
        for lv, key in enemies:
            row += [lv, key]
        for iid, cnt in rewards:
            row += [iid, cnt]
        rows.append(row)
    tables["tower"] = rows

    head = ["id", "level", "label"]
    kinds = ["int", "int", "-"]
    for j in range(26):
        head += ["enemyLevel%d" % j, "enemy%d" % j]
        kinds += ["int", "string"]
    head += ["itemId%d" % i for i in range(6)] + ["card"]
    kinds += ["int"] * 7
    rows = [head, kinds]
    for e, level, slots, rewards, card in expeditions:
        row = [e, level, EXPEDITIONS[e - 1][0]]
        for lv, key in slots:
            row += [lv, key]
        rows.append(row + rewards + [card])
    tables["expedition"] = rows

    head = ["id", "money"]
    kinds = ["int", "int"]
    for i in range(5):
        head += ["decompose%d" % i, "count%d" % i]
        kinds += ["int", "int"]
    rows = [head, kinds]
    for iid, money, mats in smithy:
        row = [iid, money]
        for mid, cnt in mats + [(0, 0)] * (5 - len(mats)):
            row += [mid, cnt]
        rows.append(row)
    tables["smithy"] = rows

    rows = [["id", "itemId", "count", "price"], ["int", "int", "int", "int"]]
    rows += [list(r) for r in shop]
    tables["shop"] = rows

    rows = [["id", "index", "pIndex", "label", "note", "damage", "damageCount", "frozen", "iceHurt",
             "burn", "burnCount", "dizzy", "block", "blood", "buff", "buffValue", "buffCount"],
            ["int", "string", "int", "-", "-", "int", "int", "int", "int", "int", "int", "int", "int",
             "int", "string", "int", "int"]]
    for n, (fam, st) in enumerate(skills, start=1):
        stem, ens, zhs, pidx, build = SKILL_FAMILIES[fam]
        v = build(st)
        rows.append([n, "%s%d" % (stem, st + 1), pidx, ens[st], "used" if (fam, st) in used else "spare",
                     v["damage"], v["count"], v["frozen"], v["ice"], v["burn"], v["burnc"], v["dizzy"],
                     v["block"], v["blood"], v["buff"], v["bv"], v["bc"]])
    tables["skill"] = rows

    outdir = os.path.join(ROOT, "assets", "data")
    os.makedirs(outdir, exist_ok=True)
    for name, rows in tables.items():
        body = "[\n" + ",\n".join(json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in rows) + "\n]\n"
        with open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8", newline="\n") as f:
            f.write(body)
    for code, texts in (("en", EN), ("zh", ZH)):
        path = os.path.join(ROOT, "assets", "lang", code, "content.json")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(texts, ensure_ascii=False, indent=1, sort_keys=True) + "\n")
    print("wrote %s" % ", ".join("%s %d" % (n, len(r) - 2) for n, r in tables.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
