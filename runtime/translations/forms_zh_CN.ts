<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>commandline</name>
    <message>
        <source>cannot write to standard output</source>
        <translation>无法写入标准输出</translation>
    </message>
    <message>
        <source>takes no command-line arguments; ignoring them</source>
        <translation>不接受命令行参数，已忽略</translation>
    </message>
</context>
<context>
    <name>display</name>
    <message>
        <source>cannot open display (DISPLAY is not set)</source>
        <translation>无法打开显示（未设置 DISPLAY）</translation>
    </message>
    <message>
        <source>no display: neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>没有显示：DISPLAY 和 WAYLAND_DISPLAY 均未设置</translation>
    </message>
    <message>
        <source>no display: DISPLAY is not set</source>
        <translation>没有显示：未设置 DISPLAY</translation>
    </message>
    <message>
        <source>cannot start: %1</source>
        <translation>无法启动：%1</translation>
    </message>
    <message>
        <source>cannot open display %1</source>
        <translation>无法打开显示 %1</translation>
    </message>
    <message>
        <source>cannot start the window system platform &quot;%1&quot;</source>
        <translation>无法启动窗口系统平台“%1”</translation>
    </message>
    <message>
        <source>cannot connect to the Wayland display %1</source>
        <translation>无法连接到 Wayland 显示 %1</translation>
    </message>
    <message>
        <source>lost the connection to the display %1</source>
        <translation>与显示 %1 的连接已断开</translation>
    </message>
    <message>
        <source>lost the connection to the Wayland display %1</source>
        <translation>与 Wayland 显示 %1 的连接已断开</translation>
    </message>
</context>
<context>
    <name>errors</name>
    <message>
        <source>the clock cannot be read</source>
        <translation>无法读取时钟</translation>
    </message>
    <message>
        <source>not a valid date</source>
        <translation>不是有效的日期</translation>
    </message>
    <message>
        <source>not a valid time of day</source>
        <translation>不是有效的时间</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>overflow in a subtraction</source>
        <translation>减法溢出</translation>
    </message>
    <message>
        <source>the window was destroyed by another program</source>
        <translation>窗口被另一个程序销毁</translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation>错误：%1</translation>
    </message>
</context>
<context>
    <name>fonts</name>
    <message>
        <source>the fonts for Chinese text could not be read; Chinese text shows as boxes</source>
        <translation>无法读取中文字体；中文将显示为方框</translation>
    </message>
    <message>
        <source>no font for Chinese text is installed, so it shows as boxes; install fonts-noto-cjk</source>
        <translation>未安装中文字体，中文将显示为方框；请安装 fonts-noto-cjk</translation>
    </message>
    <message>
        <source>the fonts cannot be read: %1; Chinese text shows as boxes</source>
        <translation>无法读取字体：%1；中文将显示为方框</translation>
    </message>
    <message>
        <source>font %1 is not installed; using %2</source>
        <translation>未安装字体 %1；改用 %2</translation>
    </message>
    <message>
        <source>font %1 is not installed; Chinese text takes another installed face</source>
        <translation>未安装字体 %1；中文改用另一种已安装的字体</translation>
    </message>
    <message>
        <source>no installed font has the %1 script, so it shows as boxes; install %2</source>
        <translation>没有已安装的字体含有%1文字，它将显示为方框；请安装 %2</translation>
    </message>
    <message>
        <source>no installed font has the character %1, so it shows as a box</source>
        <translation>没有已安装的字体含有字符 %1，它将显示为方框</translation>
    </message>
</context>
<context>
    <name>limits</name>
    <message>
        <source>too many open files (ulimit -n)</source>
        <translation>打开的文件过多（ulimit -n）</translation>
    </message>
    <message>
        <source>out of memory (ulimit -v)</source>
        <translation>内存不足（ulimit -v）</translation>
    </message>
</context>
</TS>
