# bash completion for zephyrcask-cli: commands, options, the names of the profiles and their exclusion rules.
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the program being completed with the words given, in the database folder the command line names
# (--database DIR), or else in the usual one; what it says on stderr is dropped.
_zephyrcask_cli_ask()
{
    local -a database=()
    local i
    for ((i = 1; i < COMP_CWORD - 1; i++)); do
        [[ ${COMP_WORDS[i]} == --database ]] && database=(--database "${COMP_WORDS[i + 1]/#\~/$HOME}")
    done
    "${COMP_WORDS[0]/#\~/$HOME}" "${database[@]}" "$@" 2>/dev/null
}

# Adds to COMPREPLY each line of standard input that starts with the word being completed, quoted for the
# shell, so that names with spaces stay one word.
_zephyrcask_cli_add_matching()
{
    local line quoted
    while IFS= read -r line; do
        printf -v quoted '%q' "$line"
        [[ $quoted == "$1"* ]] && COMPREPLY+=("$quoted")
    done
}

_zephyrcask_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="folder profiles items log backup restore verify versions new add remove comment rename delete"
    commands+=" schedule unschedule schedules settings exclude include exclusions accept-host-key"
    COMPREPLY=()

    # The command, and which of its arguments the word being completed is (0 for the first). Options that
    # take a value do not count as arguments, nor do their values.
    local command="" profile="" argument=0 skip=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip > 0)); then
            ((skip--))
        elif [[ $word == --database || $word == --comment || $word == --daily || $word == --on-calendar ||
            $word == --slot || $word == --as-of || $word == --to || $word == --check ]]; then
            skip=1
        elif [[ $word == --weekly ]]; then
            skip=2
        elif [[ $word == -* ]]; then
            :
        elif [[ -z $command ]]; then
            command=$word
        else
            ((argument++ == 0)) && profile=$word
        fi
    done

    case $prev in
        --check)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --database | --to)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --weekly)
            mapfile -t COMPREPLY < <(compgen -W "Mon Tue Wed Thu Fri Sat Sun" -- "$cur")
            return
            ;;
        --comment | --daily | --on-calendar | --slot | --as-of)
            return
            ;;
    esac
    ((skip > 0)) && return

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--database --help --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options="--help"
        case $command in
            profiles) options+=" --json --names" ;;
            items | log) options+=" --json" ;;
            backup) options+=" --allow-empty-source --dry-run --json --no-trash --create --slot --scheduled --notify" ;;
            restore) options+=" --yes --allow-empty-source --dry-run --json --no-trash --as-of --to" ;;
            verify) options+=" --versions" ;;
            exclusions) options+=" --check" ;;
            new) options+=" --comment" ;;
            schedule) options+=" --daily --weekly --hourly --on-calendar --notify" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    case $command in
        settings)
            if ((argument == 0)); then
                mapfile -t COMPREPLY < <(compgen -W "keep-versions keep-all-versions-days keep-daily-versions-months" -- "$cur")
            elif ((argument == 1)) && [[ $prev == keep-versions ]]; then
                mapfile -t COMPREPLY < <(compgen -W "yes no" -- "$cur")
            fi
            ;;
        items | backup | restore | verify | versions | remove | comment | rename | delete | schedule | unschedule | add | \
            exclude | include | exclusions)
            if ((argument == 0)); then
                _zephyrcask_cli_add_matching "$cur" < <(_zephyrcask_cli_ask profiles --names)
            elif [[ $command == restore || $command == versions ]]; then
                # PATH: an original file or folder of an item, or an entry inside one.
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            elif [[ $command == include ]]; then
                # A rule the profile has, as exclusions lists them, without its line for the built-in rule.
                _zephyrcask_cli_add_matching "$cur" < <(_zephyrcask_cli_ask exclusions "${profile//\\ / }" |
                    grep -v '^(built in) ')
            elif [[ $command == add ]]; then
                # FROM is any file or folder, DEST_FOLDER a folder.
                local kind=-f
                ((argument == 2)) && kind=-d
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen "$kind" -- "$cur")
            fi
            ;;
    esac
}
complete -F _zephyrcask_cli zephyrcask-cli
