# bash completion for dezodi.
#
# Commands and options come from dezodi's own --help, so they follow the
# program; function identifiers and scheme numbers come from dezodi
# itself (`dezodi --json functions`, `dezodi --json schemes`), on the
# registry that --registry names on the command line.

# The lines of one section ("Options:", "Subcommands:", "Positionals:") of
# the help of `$prog "$@"`, without their indent.
_dezodi_help_section() {
    local prog=$1 section=$2
    shift 2
    "$prog" "$@" --help 2>/dev/null | awk -v want="$section" '
        /^[^ ].*:$/ { on = (toupper($0) == toupper(want)); next }
        on && /^  [^ ]/ { sub(/^  /, ""); print }'
}

# "name VALUE" for each option of `$prog "$@"` and of the program itself;
# VALUE is empty for a flag.
_dezodi_options() {
    local prog=$1
    shift
    {
        _dezodi_help_section "$prog" Options:
        (($#)) && _dezodi_help_section "$prog" Options: "$@"
    } | awk '{
        value = ($2 ~ /^[A-Z][A-Z0-9_]*$/ && $2 != "REQUIRED") ? $2 : ""
        n = split($1, names, ",")
        for (i = 1; i <= n; i++) if (names[i] ~ /^-/ && !seen[names[i]]++) print names[i], value
    }'
}

_dezodi_subcommands() {
    local prog=$1
    shift
    _dezodi_help_section "$prog" Subcommands: "$@" | awk '{ print $1 }'
}

# The name of positional number $2 (from 0) of `$prog "${@:3}"`.
_dezodi_positional() {
    local prog=$1 index=$2
    shift 2
    _dezodi_help_section "$prog" Positionals: "$@" |
        awk -v i="$index" 'NR == i + 1 { print $1; found = 1 } END { if (!found && NR) print "LAST:" last } { last = $1 }'
}

_dezodi_function_ids() {
    "$@" --json functions 2>/dev/null | sed -n 's/^ *"id": *\(-\{0,1\}[0-9][0-9]*\).*/\1/p'
}

_dezodi_scheme_numbers() {
    local numbers
    numbers=$("$@" --json schemes 2>/dev/null | sed -n 's/^ *"scheme": *\(-\{0,1\}[0-9][0-9]*\).*/\1/p')
    [[ -n $numbers ]] || numbers=$("$@" --json active-scheme 2>/dev/null |
        sed -n 's/^ *"scheme": *\(-\{0,1\}[0-9][0-9]*\).*/\1/p')
    printf '%s\n' "$numbers"
}

# Completes a value of the kind that option or positional $1 (with value
# name $2) takes; `dezodi` calls go through "${host[@]}".
_dezodi_value() {
    local what=$1 value=$2 cur=$3
    case "$what/$value" in
        --scheme/* | N/* | */N | SCHEME/* | */SCHEME)
            COMPREPLY=($(compgen -W "$(_dezodi_scheme_numbers "${host[@]}")" -- "$cur")) ;;
        ID/* | */ID)
            COMPREPLY=($(compgen -W "$(_dezodi_function_ids "${host[@]}")" -- "$cur")) ;;
        --registry/* | --dir/* | */DIR)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur")) ;;
        -o/* | --output/* | FILE/* | */FILE)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur")) ;;
        *) COMPREPLY=() ;;
    esac
}

_dezodi() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prog=${COMP_WORDS[0]}
    local -a path=() host=("$prog")
    local i word expecting="" expecting_value="" positionals=0 options subcommands
    options=$(_dezodi_options "$prog")
    subcommands=$(_dezodi_subcommands "$prog")

    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $expecting ]]; then
            [[ $expecting == --registry ]] && host+=(--registry "$word")
            expecting=""
            continue
        fi
        if [[ $word == -* ]]; then
            [[ $word == *=* ]] && continue
            local line
            line=$(awk -v o="$word" '$1 == o { print; exit }' <<<"$options")
            if [[ -n $line && $line == *" "?* ]]; then
                expecting=$word
                expecting_value=${line#* }
            fi
            continue
        fi
        if [[ -n $subcommands ]] && grep -qx -- "$word" <<<"$subcommands"; then
            path+=("$word")
            positionals=0
            options=$(_dezodi_options "$prog" "${path[@]}")
            subcommands=$(_dezodi_subcommands "$prog" "${path[@]}")
        else
            ((positionals++))
        fi
    done

    if [[ -n $expecting ]]; then
        _dezodi_value "$expecting" "$expecting_value" "$cur"
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$options")" -- "$cur"))
        return
    fi
    if [[ -n $subcommands ]]; then
        COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
        return
    fi
    local name
    name=$(_dezodi_positional "$prog" "$positionals" "${path[@]}")
    # Past the last positional, a repeated one (set ID V...) goes on.
    name=${name#LAST:}
    [[ -n $name ]] && _dezodi_value "$name" "" "$cur"
}

complete -F _dezodi dezodi
