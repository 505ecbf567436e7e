#!/usr/bin/env bash
# Builds a large RTF (default ~5 MB) from a corpus file: its header once, then its body (from the
# first \pard to the last closing brace) repeated.
# Usage: make-large-rtf.sh SOURCE.rtf OUT.rtf [MEGABYTES]
set -euo pipefail
src="$1"; out="$2"; mb="${3:-5}"
perl -0777 -ne '
  my $mb = '"$mb"';
  my $start = index($_, "\\pard");
  my $end = rindex($_, "}");
  die "no body\n" if $start < 0 || $end <= $start;
  my ($head, $body) = (substr($_, 0, $start), substr($_, $start, $end - $start));
  my $n = int($mb * 1024 * 1024 / length($body)) + 1;
  print $head, "{", $body, "}\\par\n" x 1 for 1..1;
  print "{", $body, "}\\par\n" for 2..$n;
  print "}\n";
' "$src" > "$out"
