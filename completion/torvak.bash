# bash completion for torvak, meskar, veb, fenro, torvak-import and torvak-cross: the option
# words (in either case, after "-" or "/"), the long options, and log files.
# The words are the program's own, read from its --help (as bash-completion's
# _parse_help does), so that they are those of the program installed: its
# option table lists them there, each on a line "  -WORD  what it does", and
# each long option on a line "  --NAME ...".
_torvak_help() {
    LC_ALL=C "$1" --help 2>/dev/null
}
# Files and folders, a name a line, so that a name with blanks in it stays whole (and one
# with a * in it is no pattern).
_torvak_files() {
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}
_torvak() {
    local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]}
    local long_only=
    [[ ${program##*/} == torvak-import || ${program##*/} == torvak-cross ]] && long_only=1
    if [[ $cur == --* || ( -n $long_only && $cur == -* ) ]]; then
        COMPREPLY=($(compgen -W "$(_torvak_help "$program" | sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p')" -- "$cur"))
        return
    fi
    if [[ -n $long_only ]]; then
        _torvak_files "$cur"
        return
    fi
    local words
    words=$(_torvak_help "$program" | sed -n 's/^  -\([A-Z0-9][A-Z0-9]*\) .*/\1/p')
    case $cur in
        -* | /[A-Za-z]*)
            # The words match in any case and keep the case typed so far.
            local lead=${cur:0:1} typed=${cur:1} upper w
            upper=${typed^^}
            COMPREPLY=()
            for w in $words; do
                [[ $w == "$upper"* ]] || continue
                if [[ $typed == "${typed,,}" && -n $typed ]]; then
                    COMPREPLY+=("$lead${w,,}")
                else
                    COMPREPLY+=("$lead$w")
                fi
            done
            [[ $lead == / && ${#COMPREPLY[@]} -eq 0 ]] && _torvak_files "$cur"
            ;;
        *)
            _torvak_files "$cur"
            ;;
    esac
}
complete -o filenames -F _torvak torvak meskar veb fenro torvak-import torvak-cross
