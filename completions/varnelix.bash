# bash completion for varnelix: its options, and file names where a file or
# folder is wanted. Made by scripts/update-docs from the option table.
_varnelix() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case "$prev" in
        -HB|-hb|-Hb|-hB) return 0 ;;
        -HA|-ha|-Ha|-hA) return 0 ;;
        -NH|-nh|-Nh|-nH) return 0 ;;
        -PP|-pp|-Pp|-pP) COMPREPLY=($(compgen -W "1 0 yes no true false" -- "$cur")); return 0 ;;
        --flips) COMPREPLY=($(compgen -W "report apply" -- "$cur")); return 0 ;;
        --compat) COMPREPLY=($(compgen -W "1.0 1.1 1.2" -- "$cur")); return 0 ;;
        --hydrogens) COMPREPLY=($(compgen -W "model input" -- "$cur")); return 0 ;;
        --from) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
        --jobs) return 0 ;;
        --out-dir) COMPREPLY=($(compgen -d -- "$cur")); return 0 ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "-HB -HA -NH -PP --all-donors --tsv --json --pymol --html --svg --protonated --modified --water --flips --compat --hydrogens --batch --from --jobs --out-dir --version --verbose --help" -- "$cur"))
        return 0
    fi
    COMPREPLY=($(compgen -f -X '!*.@(pdb|ent|cif|mmcif|pdb.gz|ent.gz|cif.gz|mmcif.gz|PDB|CIF)' -- "$cur")
               $(compgen -d -- "$cur"))
}
complete -o filenames -F _varnelix varnelix
