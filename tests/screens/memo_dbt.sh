#!/usr/bin/env bash
# memo_dbt.sh VELC VELRUN WORKDIR: Perl's XBase module writes a table whose
# memos are a text of 4 000 words cut to 5 100 characters (over the editor's
# limit of 5 000, within the 10 blocks a memo may load) and one of 10 000
# characters; the memo editor deletes, inserts on a wrapped line and at the
# end (a text over the limit may grow back to its old length, no further),
# saves; XBase reads both memos
# back: the first as edited, the second as it was (its load fails with 97).
set -uo pipefail
velc=$(realpath "$1") velrun=$(realpath "$2") work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v perl >/dev/null && perl -MXBase -e1 2>/dev/null ||
    { echo "Perl's XBase module (libdbd-xbase-perl) missing"; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "${work:?}"/*
"$velc" "$here/memo_dbt.prg" -o "$work/T.VLO" || { echo "velc failed"; exit 1; }
cd "$work" || exit 1
perl -MXBase -e '
    my $t = XBase->create(name => "memos.dbf", field_names => ["NR", "NOTIZ"],
        field_types => ["N", "M"], field_lengths => [3, 10], field_decimals => [0, undef])
        or die XBase->errstr;
    my $text = substr(join(" ", map { "Wort$_" } 1 .. 4000), 0, 5100);
    $t->set_record(0, 1, $text) or die $t->errstr;
    $t->set_record(1, 2, "x" x 10000) or die $t->errstr;
    $t->close;' || { echo "XBase could not write the table"; exit 1; }
# Delete 10 characters at the start, insert on the fourth line of the wrap
# (50 columns), append at the end until the limit refuses, save; then the
# second memo.
printf '%s' '{Ctrl+PgDn}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}' \
    '{Down}{Down}{Down}#{Ctrl+End}ABCDEFGHIJ{Menu:Memo>Speichern und Beenden}{Enter}' \
    '{Ctrl+PgDn}{Enter}' >keys.txt
"$velrun" --headless --dump screen.txt --input keys.txt T.VLO 2>stderr.txt
echo "exit status $?"
fail=0
grep -q "Fehler *97" screen.txt || { echo "no error 97 for the long memo:"; cat screen.txt; fail=1; }
grep -q "fertig" screen.txt || { echo "the program did not end:"; cat screen.txt; fail=1; }
# What the edits should give: the wrap is greedy, after the last blank that fits.
perl -MXBase -e '
    my $text = substr(join(" ", map { "Wort$_" } 1 .. 4000), 0, 5100);
    $text = substr($text, 10);
    my ($start, $line) = (0, 0);
    while ($line < 3) {
        my $piece = substr($text, $start, 51);
        my $cut = length($piece) > 50 ? rindex(substr($piece, 0, 51), " ") + 1 : length($piece);
        $cut = 50 if $cut <= 0;
        $start += $cut;
        ++$line;
    }
    substr($text, $start, 0) = "#";
    $text .= "ABCDEFGHI";    # as long as the memo was: the J is refused
    my $t = XBase->new("memos.dbf") or die XBase->errstr;
    my (undef, $nr, $memo) = $t->get_record(0);
    if ($memo ne $text) {
        print "memo 1 differs: ", length($memo), " characters, expected ", length($text), "\n";
        for my $i (0 .. length($text)) {
            if (substr($memo, $i, 1) ne substr($text, $i, 1)) {
                print "first difference at $i: got [", substr($memo, $i, 30), "] want [",
                    substr($text, $i, 30), "]\n";
                last;
            }
        }
        exit 1;
    }
    my (undef, $nr2, $long) = $t->get_record(1);
    if ($long ne "x" x 10000) { print "memo 2 changed\n"; exit 1; }
    print "memos as expected\n";' || fail=1
[ $fail = 0 ] && echo ok
exit $fail
