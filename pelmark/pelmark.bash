# SPDX-License-Identifier: MIT
# bash completion for pelmark

_pelmark()
{
	local cur=${COMP_WORDS[COMP_CWORD]} prev=
	((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
	COMPREPLY=()

	# The word before names an option that takes this one as its argument,
	# alone or at the end of a group such as -ie.
	if [[ $prev =~ ^-[himar]*([spldetfz])$ ]]; then
		case ${BASH_REMATCH[1]} in
		e) COMPREPLY=($(compgen -W 'on reverse off' -- "$cur")) ;;
		z) COMPREPLY=($(compgen -W 'x y z xy xz yz xyz' -- "$cur")) ;;
		esac
		return 0
	fi
	if [[ -z $cur || $cur == -* ]]; then
		COMPREPLY=($(compgen -W '-a -d -e -f -h -i -l -m -p -r -s -t -z' -- "$cur"))
	fi
	return 0
}
complete -F _pelmark pelmark
