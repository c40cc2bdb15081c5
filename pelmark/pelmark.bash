# SPDX-License-Identifier: MIT
# bash completion for pelmark

_pelmark()
{
	local cur=${COMP_WORDS[COMP_CWORD]} want= i
	COMPREPLY=()

	# Read the words before this one as the parser does: an option that
	# takes an argument, alone or at the end of a group such as -ie, takes
	# the next word whatever it is, "--" ends the options, and so does the
	# first operand where POSIXLY_CORRECT is set.
	for ((i = 1; i < COMP_CWORD; i++)); do
		if [[ -n $want ]]; then
			want=
		elif [[ ${COMP_WORDS[i]} == -- ]]; then
			return 0
		elif [[ -n ${POSIXLY_CORRECT+set} && ${COMP_WORDS[i]} != -?* ]]; then
			return 0
		elif [[ ${COMP_WORDS[i]} =~ ^-[imarh]*([spldetfz])$ ]]; then
			want=${BASH_REMATCH[1]}
		fi
	done
	if [[ -n $want ]]; then
		case $want in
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
