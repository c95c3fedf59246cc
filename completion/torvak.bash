# bash completion for torvak, meskar, veb, fenro and torvak-import: the option
# words (in either case, after "-" or "/") and log files.
_torvak() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local words="TORVAK MESKAR VEB FENRO STDOUT NOLAST NOBAND CALLORDER CALLRIGHT MODES PORTABLE
        BODYLINE REMARK ZEROPOINT NOASCII JAJHJR NOWARN OLDHEADER OLDINDEX MULTIQSO NOEMS EMSDEBUG UTF8 HTML"
    if [[ ${COMP_WORDS[0]##*/} == torvak-import ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--call-field --station --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        return
    fi
    case $cur in
        --*)
            COMPREPLY=($(compgen -W "--call-field --help --version" -- "$cur"))
            ;;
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
            [[ $lead == / && ${#COMPREPLY[@]} -eq 0 ]] && COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        *)
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
    esac
}
complete -o filenames -F _torvak torvak meskar veb fenro torvak-import
