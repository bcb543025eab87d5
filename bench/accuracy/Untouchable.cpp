#include "bench/accuracy/Untouchable.h"

#include <array>
#include <cctype>
#include <string_view>

namespace accuracy {

namespace {

using Strings = std::vector<std::string>;

// Hosts and paths, each host with four of the paths and four ways to begin.
Strings webAddresses()
{
    constexpr std::array<std::string_view, 16> hosts{
        "github.com",       "ya.ru",    "yandex.ru",         "mail.ru",
        "habr.com",         "vk.com",   "google.com",        "en.wikipedia.org",
        "ru.wikipedia.org", "gnu.org",  "stackoverflow.com", "kernel.org",
        "example.com",      "lenta.ru", "gosuslugi.ru",      "youtube.com",
    };
    constexpr std::array<std::string_view, 12> paths{
        "",
        "/",
        "/index.html",
        "/search?q=test&lang=ru",
        "/wiki/Keyboard_layout",
        "/questions/12345/how-to-exit-vim",
        "/users/ivan_petrov",
        "/docs/v2/",
        "/watch?v=dQw4w9WgXcQ",
        "/#section-3",
        "/api/v1/items?page=2",
        "/feed.xml",
    };
    constexpr std::array<std::string_view, 4> beginnings{"https://", "http://", "", "https://www."};
    Strings lines;
    for (std::size_t host = 0; host < hosts.size(); ++host) {
        for (std::size_t k = 0; k < 4; ++k) {
            lines.push_back(std::string(beginnings[(host + k) % beginnings.size()]) +
                            std::string(hosts[host]) +
                            std::string(paths[(host * 3 + k) % paths.size()]));
        }
    }
    for (const char* line :
         {"ftp://ftp.debian.org/debian/", "file:///home/user/notes.txt", "localhost:8080",
          "http://127.0.0.1:3000/", "https://t.me/durov", "git@github.com:torvalds/linux.git",
          "ssh://git@example.com:22/owner/repo.git", "mailto:info@example.com"})
        lines.emplace_back(line);
    return lines;
}

// Each name at three of the domains.
Strings mailAddresses()
{
    constexpr std::array<std::string_view, 10> names{
        "ivan.petrov", "admin",     "info",    "support",   "j.smith",
        "olga_k",      "dev+bench", "noreply", "vasya1987", "m.ivanova",
    };
    constexpr std::array<std::string_view, 6> domains{
        "mail.ru", "yandex.ru", "gmail.com", "example.org", "bk.ru", "company.co.uk",
    };
    Strings lines;
    for (std::size_t name = 0; name < names.size(); ++name) {
        for (std::size_t k = 0; k < 3; ++k)
            lines.push_back(std::string(names[name]) + "@" +
                            std::string(domains[(name + k * 2) % domains.size()]));
    }
    return lines;
}

Strings code()
{
    return {
        "std::vector<int>",
        "a->b",
        "x == y;",
        "{}",
        "[i]",
        "[]",
        "()",
        "i++",
        "++i",
        "a[i][j]",
        "p->next->value",
        "std::map<std::string, int>",
        "std::cout << x << std::endl;",
        "#include <iostream>",
        "#include \"config.h\"",
        "int main(int argc, char** argv)",
        "return 0;",
        "if (x > 0) { y = -x; }",
        "for (int i = 0; i < n; ++i)",
        "while (true) {}",
        "auto [key, value] = *it;",
        "template <typename T>",
        "nullptr",
        "x != y",
        "a && b || !c",
        "x += 1;",
        "s = s.strip()",
        "def main():",
        "print(f\"{name}: {value}\")",
        "import numpy as np",
        "lambda x: x * 2",
        "self.items = []",
        "console.log(err);",
        "const f = () => {};",
        "let y = obj?.field ?? 0;",
        "arr.map(x => x * 2)",
        "SELECT id, name FROM users WHERE age > 18;",
        "<div class=\"main\">",
        "</p>",
        "<br/>",
        "<a href=\"/\">",
        "$HOME/.bashrc",
        "echo $PATH",
        "ls -la | grep txt",
        "sudo apt-get install g++",
        "git commit -am \"fix\"",
        "make -j4",
        "./configure --prefix=/usr",
        "chmod +x run.sh",
        "cd ..",
        "rm -rf build/",
        "grep -rn TODO src/",
        "#!/bin/bash",
        "set -euo pipefail",
        "x = y[0];",
        "a, b = b, a",
        "{\"key\": \"value\"}",
        "[1, 2, 3]",
        "f(x, y)",
        "obj.method()",
        "m_data.size()",
        "vec.push_back(42);",
        "std::string_view",
        "QString::fromUtf8(s)",
        "ptr = &x;",
        "*p = 0;",
        "x << 2",
        "y >> 1",
        "~Widget()",
        "`ls`",
        "#define MAX 100",
        "/* TODO */",
        "// see below",
        "printf(\"%d\\n\", n);",
        "x ? a : b",
        "a::b::c",
        "void f() const;",
        "public:",
        "begin end;",
    };
}

Strings numbers()
{
    return {
        "42",
        "3.14",
        "-17",
        "1,000,000",
        "1 000 000",
        "2.5e-3",
        "0xFF",
        "0b1010",
        "10:30",
        "23:59:59",
        "2024-05-01",
        "01.09.2023",
        "+7 (495) 123-45-67",
        "8-800-555-35-35",
        "50%",
        "$100",
        "100 ₽",
        "1/2",
        "3/4",
        "v1.2.3",
        "192.168.0.1",
        "127.0.0.1:8080",
        "10^6",
        "2^32",
        "1.5x",
        "3x4",
        "#1",
        "№ 12",
        "100500",
        "1e9",
    };
}

// Pairs of words, each in the four ways programs join them.
Strings identifiers()
{
    constexpr std::array<std::pair<std::string_view, std::string_view>, 12> pairs{{
        {"user", "id"},
        {"max", "size"},
        {"is", "valid"},
        {"get", "value"},
        {"file", "name"},
        {"read", "buffer"},
        {"item", "count"},
        {"next", "node"},
        {"to", "string"},
        {"on", "click"},
        {"set", "timeout"},
        {"parse", "args"},
    }};
    const auto capitalised = [](std::string_view word) {
        std::string result(word);
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
        return result;
    };
    const auto upper = [](std::string_view word) {
        std::string result(word);
        for (char& c : result)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return result;
    };
    Strings lines;
    for (const auto& [first, second] : pairs) {
        lines.push_back(std::string(first) + "_" + std::string(second));
        lines.push_back(std::string(first) + capitalised(second));
        lines.push_back(capitalised(first) + capitalised(second));
        lines.push_back(upper(first) + "_" + upper(second));
    }
    for (const char* line :
         {"__init__",     "_private",  "m_count",        "kMaxLength", "XMLHttpRequest",
          "innerHTML",    "QLineEdit", "getElementById", "argc",       "argv",
          "stdin",        "errno",     "uint8_t",        "size_t",     "int64_t",
          "os.path.join", "sys.argv",  "np.array",       "std::move",  "@Override",
          "@ivan_petrov", "#cpp"})
        lines.emplace_back(line);
    return lines;
}

Strings paths()
{
    return {
        "/usr/share/dict/words",
        "/etc/passwd",
        "/dev/null",
        "/tmp",
        "~/.config/viralon",
        "~/Documents/report.docx",
        "./configure",
        "../include/foo.h",
        "src/main.cpp",
        "README.md",
        "CMakeLists.txt",
        "Makefile",
        "C:\\Windows\\System32\\drivers\\etc\\hosts",
        "C:\\Program Files\\",
        "D:\\Games\\",
        "%APPDATA%\\Mozilla",
        "\\\\server\\share",
        "/var/log/syslog",
        "/home/user/.bashrc",
        "build/app/viralon-convert",
        "*.txt",
        "photo_2023.jpg",
        "index.html",
        "style.css",
        "setup.py",
        "package.json",
        ".gitignore",
        "/proc/self/status",
        "/usr/bin/env",
        "bench/corpus/",
    };
}

Strings wordsWithDigits()
{
    return {
        "mp3",   "h264", "x86_64", "IPv4",   "IPv6",   "4G",     "5G",   "COVID-19",
        "Win10", "utf8", "UTF-8",  "md5sum", "sha256", "B2B",    "3D",   "i7",
        "PS4",   "u32",  "abc123", "A4",     "k8s",    "i18n",   "l10n", "2x",
        "MP4",   "R2D2", "Qt6",    "C++20",  "ES6",    "HTTP/2", "w3c",  "b2",
    };
}

Strings emoticonsAndOperators()
{
    return {
        ":)",  ":-)", ";)", ";-)", ":(",  ":-(", ":D",  ":-D", "xD",  "XD",  ":P",  ":-P", ":p",
        ":'(", "<3",  ":3", "=)",  "B-)", "8-)", ":-/", "^_^", "o_O", "O_o", "-_-", "T_T", ">_<",
        ":]",  ":[",  ":}", ":{",  ";]",  ":O",  "=>",  "::",  "->",  "<-",  "<=",  ">=",  "!=",
        "===", "&&",  "||", "<<",  ">>",  "...", "--",  "/*",  "*/",  "//",  "</>", "<>",  "+1",
    };
}

} // namespace

std::vector<UntouchableGroup> untouchableGroups()
{
    return {
        {"web addresses", webAddresses()},
        {"e-mail addresses", mailAddresses()},
        {"bits of code", code()},
        {"numbers", numbers()},
        {"identifiers", identifiers()},
        {"file paths", paths()},
        {"words with digits", wordsWithDigits()},
        {"emoticons and operators", emoticonsAndOperators()},
    };
}

const std::vector<Frame>& russianFrames()
{
    static const std::vector<Frame> frames{
        {"Смотри ", " — там всё есть."},
        {"Я написал ", " вчера вечером."},
        {"Вот строка ", " из письма."},
        {"Проверь ", " ещё раз, пожалуйста."},
    };
    return frames;
}

} // namespace accuracy
