# bash completion for velmora-cli

_velmora_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -o | --output)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        -d | --out-dir | --textures)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --texture-ext)
            mapfile -t COMPREPLY < <(compgen -W "tga png keep" -- "$cur")
            return ;;
        --model-format)
            mapfile -t COMPREPLY < <(compgen -W "txt mod" -- "$cur")
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "obj glb gltf" -- "$cur")
            return ;;
        -r | --range | -h | --help | --version)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-o --output -d --out-dir -r --range --texture-ext
            --textures --format --model-format -f --force --lossless -q --quiet -h --help --version" \
            -- "$cur")
        return
    fi
    # Models, OBJ files and folders of them.
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[mMtToO][oOxXbB][dDtTjJ]' -- "$cur")
}
complete -F _velmora_cli velmora-cli
