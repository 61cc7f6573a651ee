#!/usr/bin/python3
"""Generates the pinyin table of the framework from Unihan's readings.

Every Chinese character gets one syllable: its primary (most common) Mandarin
reading. That is Unihan's kMandarin (its first value, the mainland reading);
characters without one take the first reading of kHanyuPinlu (ordered by
frequency), kTGHZ2013, kXHC1983 or kHanyuPinyin, in that order. Tones are
dropped and u-umlaut is written v, as the syllable names are.

The characters covered are the ideographs of the Basic Multilingual Plane that
Unihan gives a reading (the CJK Unified Ideographs with Extension A, and the
compatibility ideographs), plus U+3007 (ling), which Unihan does not list.

usage: gen_pinyin_table.py --unihan Unihan_Readings.txt[.bz2|.zip] --output FILE.cpp
"""

import argparse
import bz2
import io
import os
import sys
import unicodedata
import zipfile

# The syllable names, in byte order; a character's syllable is given by its
# position in this list.
SYLLABLES = """
A Ai An Ang Ao Ba Bai Ban Bang Bao Bei Ben Beng Bi Bian Biao Bie Bin Bing Bo Bu Ca Cai Can Cang Cao
Ce Cen Ceng Cha Chai Chan Chang Chao Che Chen Cheng Chi Chong Chou Chu Chua Chuai Chuan Chuang Chui
Chun Chuo Ci Cong Cou Cu Cuan Cui Cun Cuo Da Dai Dan Dang Dao De Dei Den Deng Di Dia Dian Diao Die
Ding Diu Dong Dou Du Duan Dui Dun Duo E Ei En Eng Er Fa Fan Fang Fei Fen Feng Fiao Fo Fou Fu Ga Gai
Gan Gang Gao Ge Gei Gen Geng Gong Gou Gu Gua Guai Guan Guang Gui Gun Guo Ha Hai Han Hang Hao He Hei
Hen Heng Hm Hng Hong Hou Hu Hua Huai Huan Huang Hui Hun Huo Ji Jia Jian Jiang Jiao Jie Jin Jing
Jiong Jiu Ju Juan Jue Jun Ka Kai Kan Kang Kao Ke Kei Ken Keng Kong Kou Ku Kua Kuai Kuan Kuang Kui
Kun Kuo La Lai Lan Lang Lao Le Lei Leng Li Lia Lian Liang Liao Lie Lin Ling Liu Lo Long Lou Lu Luan
Lue Lun Luo Lv Lve M Ma Mai Man Mang Mao Me Mei Men Meng Mi Mian Miao Mie Min Ming Miu Mo Mou Mu N
Na Nai Nan Nang Nao Ne Nei Nen Neng Ng Ni Nian Niang Niao Nie Nin Ning Niu Nong Nou Nu Nuan Nue Nun
Nuo Nv Nve O Ou Pa Pai Pan Pang Pao Pei Pen Peng Pi Pian Piao Pie Pin Ping Po Pou Pu Qi Qia Qian
Qiang Qiao Qie Qin Qing Qiong Qiu Qu Quan Que Qun Ran Rang Rao Re Ren Reng Ri Rong Rou Ru Rua Ruan
Rui Run Ruo Sa Sai San Sang Sao Se Sen Seng Sha Shai Shan Shang Shao She Shei Shen Sheng Shi Shou
Shu Shua Shuai Shuan Shuang Shui Shun Shuo Si Song Sou Su Suan Sui Sun Suo Ta Tai Tan Tang Tao Te
Tei Teng Ti Tian Tiao Tie Ting Tong Tou Tu Tuan Tui Tun Tuo Wa Wai Wan Wang Wei Wen Weng Wo Wu Xi
Xia Xian Xiang Xiao Xie Xin Xing Xiong Xiu Xu Xuan Xue Xun Ya Yai Yan Yang Yao Ye Yi Yin Ying Yo
Yong You Yu Yuan Yue Yun Za Zai Zan Zang Zao Ze Zei Zen Zeng Zha Zhai Zhan Zhang Zhao Zhe Zhei Zhen
Zheng Zhi Zhong Zhou Zhu Zhua Zhuai Zhuan Zhuang Zhui Zhun Zhuo Zi Zong Zou Zu Zuan Zui Zun Zuo
""".split()

SOURCES = ("kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")

# Readings of characters Unihan has no entry for.
EXTRA = {0x3007: "líng"}


def in_scope(code_point):
    return (0x3400 <= code_point <= 0x4DBF or 0x4E00 <= code_point <= 0x9FFF
            or 0xF900 <= code_point <= 0xFAFF)


def open_readings(path):
    if path.endswith(".bz2"):
        return io.TextIOWrapper(bz2.open(path, "rb"), encoding="utf-8")
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    return open(path, encoding="utf-8")


def readings_of(field, value):
    """The readings of one Unihan field, most common first."""
    readings = []
    for item in value.split():
        if field == "kHanyuPinlu":
            item = item.split("(")[0]
        elif ":" in item:                     # "10004.030:sān" or "...:hè,hé"
            item = item.split(":", 1)[1]
        readings.extend(item.split(","))
    return readings


def syllable(reading):
    """"lǜ" -> "Lv", "zhāng" -> "Zhang"; None when not a known syllable."""
    decomposed = unicodedata.normalize("NFD", reading.strip().lower())
    decomposed = decomposed.replace("u\u0308", "v")
    plain = "".join(c for c in decomposed if not unicodedata.combining(c))
    if not plain.isascii() or not plain.isalpha():
        return None
    name = plain[0].upper() + plain[1:]
    return name if name in INDEX else None


INDEX = {name: i for i, name in enumerate(SYLLABLES)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    if len(SYLLABLES) != 421 or SYLLABLES != sorted(SYLLABLES, key=lambda s: s.encode()):
        raise SystemExit("gen_pinyin_table: the syllable list must hold 421 names in byte order")

    fields = {}                                 # code point -> {field: value}
    with open_readings(args.unihan) as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in SOURCES:
                point = int(code[2:], 16)
                if in_scope(point):
                    fields.setdefault(point, {})[field] = value

    primary = {}
    for point, values in fields.items():
        for source in SOURCES:
            if source not in values:
                continue
            names = [syllable(r) for r in readings_of(source, values[source])]
            names = [n for n in names if n]
            if names:
                primary[point] = names[0]
                break
    for point, reading in EXTRA.items():
        primary.setdefault(point, syllable(reading))

    if len(primary) < 20000:
        raise SystemExit(f"gen_pinyin_table: only {len(primary)} characters read from {args.unihan}")

    lists = {name: [] for name in SYLLABLES}
    for point in sorted(primary):
        lists[primary[point]].append(point)

    out = [
        "// Generated by tools/gen_pinyin_table.py from Unihan's readings. Do not edit.",
        '#include "ZorvelSDK-Depends/pinyin/pinyin_table.h"',
        "",
        "const PinyinEntry pinyinTable[kPinyinSyllableCount] = {",
    ]
    for name in SYLLABLES:
        points = lists[name]
        chunks = ["".join(f"\\u{p:04X}" for p in points[i:i + 16]) for i in range(0, len(points), 16)]
        if not chunks:
            out.append(f'    {{"{name}", L""}},')
            continue
        out.append(f'    {{"{name}",')
        for i, chunk in enumerate(chunks):
            tail = "}," if i == len(chunks) - 1 else ""
            out.append(f'     L"{chunk}"{tail}')
    out += ["};", ""]

    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(out))
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
