# Bash completion of kvt-admin: its commands, their options, the files it
# imports and exports for FILE, CSV files for
# CSV, and directories for DIR, DEST and SRC. Installed as
# share/bash-completion/completions/kvt-admin; also works sourced by itself.

# The files kvt-admin imports and exports, as it names them.
_kvt_admin_files="ACCOUNT.DAT PATIENT.DAT TRANSACT.DAT EXPENSE.DAT DOCTOR.DAT INSURCO.DAT INV_MSG.DAT PROCED.DAT
DIAGNOS.DAT MEDICAT.DAT DEFINES.DAT SBILL.DAT AGENDA.DAT LOGO.SET PRINT.SET COMM.SET OPENING.DAT"

_kvt_admin() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local commands="init import export check demo backup restore help --help --version"
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return 0
  fi
  local cmd="${COMP_WORDS[1]}"
  local prev="${COMP_WORDS[COMP_CWORD - 1]}"
  # The value of an option that takes one.
  case "$prev" in
    --group)
      mapfile -t COMPREPLY < <(compgen -g -- "$cur")
      return 0
      ;;
    --today) return 0 ;;
  esac
  if [[ "$cur" == -* ]]; then
    local options="--help"
    case "$cmd" in
      init) options="--group --help" ;;
      import) options="--bytes --check --help" ;;
      export) options="--bytes --bom --help" ;;
      demo) options="--today --group --help" ;;
      backup) options="--replace --help" ;;
      restore) options="--force --help" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  # Which argument this is, the options and their values not counted.
  local n=0 i
  for ((i = 2; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      --group | --today) ((i++)) ;;
      -*) ;;
      *) ((n++)) ;;
    esac
  done
  case "$cmd" in
    import | export)
      if [ "$n" -eq 0 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$_kvt_admin_files" -- "$cur")
      elif [ "$n" -eq 1 ]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    demo | backup | restore)
      if [ "$n" -eq 0 ]; then
        compopt -o dirnames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      fi
      ;;
  esac
  return 0
}
complete -F _kvt_admin kvt-admin
