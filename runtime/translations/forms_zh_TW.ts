<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>commandline</name>
    <message>
        <source>cannot write to standard output</source>
        <translation>無法寫入標準輸出</translation>
    </message>
    <message>
        <source>takes no command-line arguments; ignoring them</source>
        <translation>不接受命令列參數，已忽略</translation>
    </message>
</context>
<context>
    <name>display</name>
    <message>
        <source>cannot open display (DISPLAY is not set)</source>
        <translation>無法開啟顯示（未設定 DISPLAY）</translation>
    </message>
    <message>
        <source>no display: neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>沒有顯示：DISPLAY 和 WAYLAND_DISPLAY 皆未設定</translation>
    </message>
    <message>
        <source>no display: DISPLAY is not set</source>
        <translation>沒有顯示：未設定 DISPLAY</translation>
    </message>
    <message>
        <source>cannot start: %1</source>
        <translation>無法啟動：%1</translation>
    </message>
    <message>
        <source>cannot open display %1</source>
        <translation>無法開啟顯示 %1</translation>
    </message>
    <message>
        <source>cannot start the window system platform &quot;%1&quot;</source>
        <translation>無法啟動視窗系統平台「%1」</translation>
    </message>
    <message>
        <source>cannot connect to the Wayland display %1</source>
        <translation>無法連線到 Wayland 顯示 %1</translation>
    </message>
    <message>
        <source>lost the connection to the display %1</source>
        <translation>與顯示 %1 的連線已中斷</translation>
    </message>
    <message>
        <source>lost the connection to the Wayland display %1</source>
        <translation>與 Wayland 顯示 %1 的連線已中斷</translation>
    </message>
</context>
<context>
    <name>errors</name>
    <message>
        <source>the clock cannot be read</source>
        <translation>無法讀取時鐘</translation>
    </message>
    <message>
        <source>not a valid date</source>
        <translation>不是有效的日期</translation>
    </message>
    <message>
        <source>not a valid time of day</source>
        <translation>不是有效的時間</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>記憶體不足</translation>
    </message>
    <message>
        <source>overflow in a subtraction</source>
        <translation>減法溢位</translation>
    </message>
    <message>
        <source>the window was destroyed by another program</source>
        <translation>視窗被另一個程式銷毀</translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation>錯誤：%1</translation>
    </message>
</context>
<context>
    <name>fonts</name>
    <message>
        <source>the fonts for Chinese text could not be read; Chinese text shows as boxes</source>
        <translation>無法讀取中文字型；中文將顯示為方框</translation>
    </message>
    <message>
        <source>no font for Chinese text is installed, so it shows as boxes; install fonts-noto-cjk</source>
        <translation>未安裝中文字型，中文將顯示為方框；請安裝 fonts-noto-cjk</translation>
    </message>
    <message>
        <source>the fonts cannot be read: %1; Chinese text shows as boxes</source>
        <translation>無法讀取字型：%1；中文將顯示為方框</translation>
    </message>
    <message>
        <source>font %1 is not installed; using %2</source>
        <translation>未安裝字型 %1；改用 %2</translation>
    </message>
    <message>
        <source>font %1 is not installed; Chinese text takes another installed face</source>
        <translation>未安裝字型 %1；中文改用另一種已安裝的字型</translation>
    </message>
    <message>
        <source>no installed font has the %1 script, so it shows as boxes; install %2</source>
        <translation>沒有已安裝的字型含有%1文字，它將顯示為方框；請安裝 %2</translation>
    </message>
    <message>
        <source>no installed font has the character %1, so it shows as a box</source>
        <translation>沒有已安裝的字型含有字元 %1，它將顯示為方框</translation>
    </message>
</context>
<context>
    <name>limits</name>
    <message>
        <source>too many open files (ulimit -n)</source>
        <translation>開啟的檔案過多（ulimit -n）</translation>
    </message>
    <message>
        <source>out of memory (ulimit -v)</source>
        <translation>記憶體不足（ulimit -v）</translation>
    </message>
</context>
</TS>
