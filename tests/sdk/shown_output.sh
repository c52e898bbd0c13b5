# shellcheck shell=bash
# Sourced by the documents' tests. shown_pattern LINE: a line of output
# shown in a document as an extended regular expression, where any number
# stands for any number and a run of spaces for any run.
shown_pattern() {
  sed -e 's/[][\.*^$(){}?+|/]/\\&/g' -e 's/[0-9][0-9]*\(\\\.[0-9][0-9]*\)*/[0-9.]+/g' -e 's/  */ +/g' \
    -e 's/^/^/' -e 's/ *$/ *$/' <<<"$1"
}
