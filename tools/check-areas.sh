#!/usr/bin/env bash
# Keeps the geometry kernel's areas layered. Each area of Code/Strandel/src/
# declares in its sources.cmake the other areas whose private headers (the
# headers in their src/<area>/ folders) its sources may include:
#
#   set(STRANDEL_AREA_TRIMESH_DEPENDS base engine surfaces adapter)
#
# An area may always include its own private headers and every public header
# (Code/Strandel/include/). Flagged:
#  - a source or private header of an area that includes a private header of
#    an area it does not declare;
#  - an area without a declaration, or a declaration naming no area;
#  - a private header name found in two areas (all areas share one include
#    path, so the name would be ambiguous);
#  - two areas that declare each other, unless they are the pair written down
#    in STRANDEL_AREA_MUTUAL in Code/Strandel/CMakeLists.txt.
#
# Run it, or source it and call check_strandel_areas [ROOT]; either way the
# answer is non-zero when something is flagged, with one line per finding.

check_strandel_areas() (
    set -euo pipefail
    local root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
    local kernel="$root/Code/Strandel"
    if [ ! -d "$kernel/src" ]; then
        echo "check-areas: no kernel sources under $kernel/src" >&2
        return 2
    fi
    perl -e '
use strict;
use warnings;
my ($kernel) = @ARGV;
my $src = "$kernel/src";
my @bad;

opendir(my $dh, $src) or die "$src: $!";
my @areas = sort grep { -d "$src/$_" && -f "$src/$_/sources.cmake" } readdir $dh;
closedir $dh;
my %isArea = map { $_ => 1 } @areas;

sub slurp { my ($f) = @_; open(my $fh, "<", $f) or die "$f: $!"; local $/; my $t = <$fh>; close $fh; return $t; }

# Every file of an area, in any subfolder.
sub filesOf {
    my ($dir) = @_;
    my @out;
    opendir(my $d, $dir) or return ();
    for my $e (sort readdir $d) {
        next if $e =~ /^\./;
        my $p = "$dir/$e";
        if (-d $p) { push @out, filesOf($p); }
        elsif ($e =~ /\.(?:c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp)$/) { push @out, $p; }
    }
    closedir $d;
    return @out;
}

# The declarations.
my %depends;
for my $a (@areas) {
    my $text = slurp("$src/$a/sources.cmake");
    $text =~ s/#[^\n]*//g;
    my $var = "STRANDEL_AREA_" . uc($a) . "_DEPENDS";
    my @found = ($text =~ /\bset\s*\(\s*\Q$var\E\b([^)]*)\)/gs);
    if (@found != 1) {
        push @bad, "Code/Strandel/src/$a/sources.cmake: " .
                   (@found ? "$var set more than once" : "no set($var ...)");
        $depends{$a} = {};
        next;
    }
    my %d;
    (my $list = $found[0]) =~ s/"//g;
    for my $b (split " ", $list) {
        if (!$isArea{$b}) { push @bad, "Code/Strandel/src/$a/sources.cmake: $var names \"$b\", which is no area"; next; }
        $d{$b} = 1 unless $b eq $a;
    }
    $depends{$a} = \%d;
}

# The one pair allowed to use each other.
my %mutual;
my $top = slurp("$kernel/CMakeLists.txt");
$top =~ s/#[^\n]*//g;
if ($top =~ /\bset\s*\(\s*STRANDEL_AREA_MUTUAL\b([^)]*)\)/s) {
    (my $list = $1) =~ s/"//g;
    my @pair = split " ", $list;
    $mutual{join " ", sort @pair} = 1 if @pair == 2;
}
for my $i (0 .. $#areas) {
    for my $j ($i + 1 .. $#areas) {
        my ($a, $b) = ($areas[$i], $areas[$j]);
        next unless $depends{$a}{$b} && $depends{$b}{$a};
        push @bad, "Code/Strandel/src: $a and $b declare each other" unless $mutual{"$a $b"};
    }
}

# Which area owns each private header.
my %owner;
my %files;
for my $a (@areas) {
    $files{$a} = [filesOf("$src/$a")];
    for my $f (@{$files{$a}}) {
        next unless $f =~ m{([^/]+\.(?:h|hh|hpp|hxx|inl|ipp|tpp))$};
        my $name = $1;
        if (exists $owner{$name} && $owner{$name} ne $a) {
            push @bad, "Code/Strandel/src: private header $name is in both $owner{$name} and $a";
            next;
        }
        $owner{$name} = $a;
    }
}

# The includes.
for my $a (@areas) {
    for my $f (@{$files{$a}}) {
        (my $rel = $f) =~ s{^\Q$kernel\E/}{Code/Strandel/};
        open(my $fh, "<", $f) or die "$f: $!";
        while (my $line = <$fh>) {
            next unless $line =~ /^\s*#\s*include\s*[<"]([^>"]+)[>"]/;
            my $inc = $1;
            (my $name = $inc) =~ s{.*/}{};
            my $o = $owner{$name};
            next if !defined $o || $o eq $a || $depends{$a}{$o};
            push @bad, "$rel:$.: includes $inc, a private header of $o, which area $a does not declare";
        }
        close $fh;
    }
}

if (@bad) {
    print "$_\n" for @bad;
    print "check-areas: " . scalar(@bad) . " finding(s); declare an area in STRANDEL_AREA_<AREA>_DEPENDS of src/<area>/sources.cmake only where the layering allows it\n";
    exit 1;
}
my $n = 0;
$n += @{$files{$_}} for @areas;
print "check-areas: " . scalar(@areas) . " kernel areas, $n files keep to their declared areas\n";
' "$kernel"
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    check_strandel_areas "$@"
fi
