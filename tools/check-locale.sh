#!/usr/bin/env bash
# Finds number formatting and parsing in library and program code that would
# follow the process's locale. The program's toolkit sets that locale from the
# environment, and under a decimal-comma locale such calls write "1,5" and read
# "1.5" as 1: every number written or read as text goes through the C-locale
# helpers of vyplat/Locale.h (c_snprintf, c_swprintf, c_format, c_wformat,
# c_strtod, parseDouble, formatDouble; CString::Format uses them too).
#
# Flagged:
#  - printf-family calls (snprintf, swprintf, fprintf, ...) whose format has a
#    floating conversion (%f %e %g %a), a thousands flag (%'d), or is not a
#    literal the check can read;
#  - scanf-family calls with a floating conversion or a format it cannot read;
#  - strtod, strtof, strtold, wcstod, wcstof, wcstold, atof, std::stod,
#    std::stof, std::stold, ecvt, fcvt, gcvt;
#  - std::to_string / std::to_wstring of a floating literal or cast (the
#    check cannot see a variable's type: every to_string in the tree was
#    read by hand and takes an integer);
#  - pugixml's as_double / as_float, and attribute or text values set from
#    anything but a string, an integer literal, true/false or an integer cast
#    (its number conversions are the C library's, in the process's locale);
#  - locale switches: setlocale, uselocale, std::locale::global, std::locale
#    from a name, QLocale other than QLocale::c(), "%L" in a Qt argument.
# Integer conversions (%d, %X, strtol, sscanf's %d) and C++ streams are left
# alone: the C library's integer conversions ignore LC_NUMERIC, and streams
# take the C++ global locale, which stays the classic one because nothing may
# call std::locale::global (flagged above).
#
# Left out: tests, test support (testing/), benchmarks, fuzz targets and the
# helpers themselves (platform/src/Locale.cpp and its header).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
                       '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hpp' '*.inl' |
                     grep -Ev '(^|/)(tests|testing|bench|fuzz)/' |
                     grep -Ev '^platform/(src/Locale\.cpp|include/vyplat/Locale\.h)$' |
                     while read -r f; do [ -f "$f" ] && echo "$f"; done)

# Justified exceptions: "path|text of the flagged call|why".
allow=(
  # Texts and flags handed to pugixml: it writes them as they stand.
  "Program/core/src/ItemTreeXml.cpp|attribute(\"ParentID\") = parentId|a const char* text"
  "Program/core/src/ItemTreeXml.cpp|attribute(\"Type\") = type|a const char* text"
  "Program/core/src/ItemTreeXml.cpp|attribute(\"Layer\") = layer|a const char* text"
  "Program/loaders/ifc/IfcImport.cpp|attribute(\"Type\") = type|a const char* text"
  "Program/viewpoints/src/ProjectIndex.cpp|attribute(\"Category\") = category|a const char* text"
  "Program/loaders/geology/src/ViewTreeData.cpp|attribute(\"IsHide\") = r->m_bHide|a bool, written as true or false"
  "libs/colorscheme/src/ColorSchemeStore.cpp|.text().set( text|a char buffer of an integer's digits"
)

printf '%s\n' "${allow[@]}" > "${TMPDIR:-/tmp}/check-locale-allow.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check-locale-allow.$$"' EXIT

perl -e '
use strict;
use warnings;
my $allowFile = shift @ARGV;
my %allow;
open(my $af, "<", $allowFile) or die;
while (my $l = <$af>) {
    chomp $l;
    next unless $l =~ /\|/;
    my ($path, $text) = split /\|/, $l, 3;
    $allow{"$path|$text"} = 1;
}
close $af;

my $float = qr/%(?:\d+\$)?[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?(?:hh|h|ll|l|L|q|j|z|t)?[fFeEgGaA]/;
my $grouped = qr/%(?:\d+\$)?[-+ #0]*\x27/;
my $printf = qr/(?<![\w.>])(?:std::|::)?(v?(?:sn|s|f|sw|fw|w)?printf)\s*\(/;
my $scanf = qr/(?<![\w.>])(?:std::|::)?(v?(?:s|f|sw|fw|w)?scanf)\s*\(/;
my $parse = qr/(?<![\w.>])(?:std::|::)?(strto(?:d|f|ld)|wcsto(?:d|f|ld)|atof|stod|stof|stold|[efg]cvt)\s*\(/;
my $toString = qr/(?<![\w.>])(?:std::)?(to_w?string)\s*\(/;
my $pugiRead = qr/\.(as_double|as_float)\s*\(/;
my $pugiSet = qr/(?:\.(set_value)\s*\(|\.text\s*\(\s*\)\s*\.(set)\s*\(|(?:attribute|text)\s*\((?:[^()]|\([^()]*\))*\)\s*=(?!=)(?!\s*default\b))/;
my $switch = qr/(?<![\w.>])(?:std::|::)?(setlocale|uselocale)\s*\(|locale::global|\bQLocale\b(?!::c\s*\(\s*\)|::C\b|>)/;
# Read in the text with its literals: a named std::locale other than the
# classic one, and the localised argument markers of Qt.
my $named = qr/\bstd::locale\s*(?:\w+\s*)?\(\s*"(?!C"|POSIX")|"[^"\n]*%L\d/;

$| = 1;
my $bad = 0;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or next;
    local $/;
    my $src = <$fh>;
    close $fh;
    # Comments out (line breaks kept); string literals stay.
    $src =~ s{("(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)|//[^\n]*|/\*(.*?)\*/}{
        defined $1 ? $1 : do { my $c = $&; $c =~ s/[^\n]//g; $c }
    }gse;
    # The same text with the insides of string literals blanked, where the
    # calls are looked for (positions stay the same).
    (my $code = $src) =~ s{("(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
        my $l = $1; substr($l, 0, 1) . (" " x (length($l) - 2)) . substr($l, -1)
    }ge;
    my $report = sub {
        my ($at, $text, $why) = @_;
        my $line = 1 + (substr($src, 0, $at) =~ tr/\n//);
        (my $one = $text) =~ s/\s+/ /g;
        return if $allow{"$file|$one"};
        print "$file:$line: $why: $one\n";
        $bad = 1;
    };
    # The text of the call whose "(" ends at position $open - 1.
    my $callText = sub {
        my ($start, $open) = @_;
        my $depth = 1;
        my $i = $open;
        my $n = length $src;
        while ($i < $n && $depth > 0) {
            my $c = substr($src, $i, 1);
            if ($c eq "\"" || $c eq "\x27") {
                my $q = $c;
                ++$i;
                while ($i < $n && substr($src, $i, 1) ne $q) {
                    ++$i if substr($src, $i, 1) eq "\\";
                    ++$i;
                }
            } elsif ($c eq "(") {
                ++$depth;
            } elsif ($c eq ")") {
                --$depth;
            }
            ++$i;
        }
        return substr($src, $start, $i - $start);
    };
    my $literals = sub {
        my ($text) = @_;
        my @l = ($text =~ /"((?:\\.|[^"\\])*)"/g);
        s/%%//g for @l;
        return @l;
    };
    while ($code =~ /$printf/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0]);
        my $call = $callText->($start, $open);
        my @l = $literals->($call);
        if (!grep { /%/ } @l) {
            $report->($start, $call, "$name with a format the check cannot read") unless @l;
        } elsif (grep { /$float/ || /$grouped/ } @l) {
            $report->($start, $call, "$name formats a floating number in the process locale");
        }
    }
    while ($code =~ /$scanf/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0]);
        my $call = $callText->($start, $open);
        my @l = $literals->($call);
        if (!@l) {
            $report->($start, $call, "$name with a format the check cannot read");
        } elsif (grep { /$float/ } @l) {
            $report->($start, $call, "$name reads a floating number in the process locale");
        }
    }
    while ($code =~ /$parse/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0]);
        $report->($start, $callText->($start, $open), "$name parses in the process locale");
    }
    while ($code =~ /$toString/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0]);
        my $call = $callText->($start, $open);
        my $args = substr($call, $open - $start);
        $report->($start, $call, "$name of a floating number formats in the process locale")
            if $args =~ /(?<![\w.])(?:\d+\.\d*|\.\d+)(?:[eE][-+]?\d+)?[fFlL]?\b|\b(?:double|float)\b/;
    }
    while ($code =~ /$pugiRead/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0]);
        $report->($start, $callText->($start, $open), "pugixml $name parses in the process locale");
    }
    while ($code =~ /$pugiSet/g) {
        my ($start, $end) = ($-[0], $+[0]);
        my $value;
        if (defined $1 || defined $2) {
            my $call = $callText->($start, $end);
            $value = substr($call, $end - $start, length($call) - ($end - $start) - 1);
        } else {
            my $rest = substr($src, $end);
            ($value) = $rest =~ /^((?:[^;"]|"(?:\\.|[^"\\])*")*);/s;
            $value //= "";
        }
        $value =~ s/^\s+|\s+$//g;
        next if $value =~ /^(?:u8)?"/ || $value =~ /^[-+]?\d+[uUlL]*$/ || $value =~ /^(?:true|false)$/;
        next if $value =~ /\.(?:c_str|data|value)\s*\(\s*\)$/;
        next if $value =~ /^static_cast<\s*(?:unsigned|int|long|bool|u?int\d+_t|size_t|char)\b[^>]*>/;
        next if $value =~ /\?\s*"[^"]*"\s*:\s*"[^"]*"$/;
        my $line = substr($src, $start, $end - $start) . " $value";
        $report->($start, $line, "pugixml value that is not a string or an integer");
    }
    my $switches = sub {
        my ($start) = @_;
        my $text = substr($src, $start, 40);
        $text =~ s/\n.*//s;
        $report->($start, $text, "locale-dependent call");
    };
    $switches->($-[0]) while $code =~ /$switch/g;
    $switches->($-[0]) while $src =~ /$named/g;
}
exit $bad;
' "${TMPDIR:-/tmp}/check-locale-allow.$$" "${files[@]}" || {
  echo "check-locale: numbers written or read in the process locale (use vyplat/Locale.h)" >&2
  exit 1
}
echo "check-locale: ${#files[@]} files clean"
