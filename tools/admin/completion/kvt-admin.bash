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
  if [[ "$cur" == -* ]]; then
    local options="--help"
    case "$cmd" in
      backup) options="--replace --help" ;;
      restore) options="--force --help" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  case "$cmd" in
    import | export)
      if [ "$COMP_CWORD" -eq 2 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$_kvt_admin_files" -- "$cur")
      elif [ "$COMP_CWORD" -eq 3 ]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    demo | backup | restore)
      if [ "$COMP_CWORD" -eq 2 ]; then
        compopt -o dirnames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      fi
      ;;
  esac
  return 0
}
complete -F _kvt_admin kvt-admin
