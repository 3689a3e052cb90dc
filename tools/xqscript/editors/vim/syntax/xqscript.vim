" Vim syntax file for MML configuration scripts (xqscript): a header of "//" lines, then
" commands such as :cfg-nepara:{neid=1,state=online}; sometimes closed by a check code.
if exists('b:current_syntax')
  finish
endif

syntax case ignore

" Comments, and the header lines the reader takes facts from.
syntax keyword xqscriptTodo contained TODO FIXME XXX
syntax match xqscriptComment "//.*$" contains=xqscriptTodo,@Spell
syntax region xqscriptBlockComment start="/\*" end="\*/" contains=xqscriptTodo,@Spell
syntax match xqscriptHeader "^//\s*SlotFlagVer=.*$"
syntax match xqscriptHeader "^//\s*{{script_version=.*}}.*$"
syntax match xqscriptHeader "^//\s*encoding=.*$"
syntax match xqscriptHeader "^//\s*EMS version.*$"
syntax match xqscriptCheckCode "^//\s*FileCheckCode\s*=.*$"
" The board information block ends what the reader reads as commands.
syntax region xqscriptBoardInfo start="/\*NeBoardInf" end="\%$"

" A command: ":" name ":" then its parameter list. Names look back at the ":", "{", "," or
" "&" before them, which are punctuation of their own.
syntax match xqscriptOperator "&&\|&\|="
syntax match xqscriptDelimiter "[{},;:]"
syntax match xqscriptCommandName "\%(:\s*\)\@<=[A-Za-z_][A-Za-z0-9_.-]*\ze\s*:\s*{"
syntax match xqscriptParamName "\%([{,]\s*\)\@<=[A-Za-z0-9_.\-]\+\ze\s*\%(&[A-Za-z0-9_.\-]\+\s*\)*="
syntax match xqscriptParamName "\%(&\s*\)\@<=[A-Za-z0-9_.\-]\+\ze\s*="
syntax region xqscriptString start=+"+ skip=+\\.+ end=+"+ contains=xqscriptEscape
syntax region xqscriptString start=+\[+ skip=+\\.+ end=+\]+ contains=xqscriptEscape
syntax match xqscriptEscape "\\." contained
syntax match xqscriptNumber "\<-\?\d\+\%(\.\d\+\)\?\>"
syntax match xqscriptNumber "\<0x\x\+\>"

highlight default link xqscriptTodo Todo
highlight default link xqscriptComment Comment
highlight default link xqscriptBlockComment Comment
highlight default link xqscriptHeader PreProc
highlight default link xqscriptCheckCode Special
highlight default link xqscriptBoardInfo Comment
highlight default link xqscriptCommandName Function
highlight default link xqscriptParamName Identifier
highlight default link xqscriptString String
highlight default link xqscriptEscape SpecialChar
highlight default link xqscriptNumber Number
highlight default link xqscriptOperator Operator
highlight default link xqscriptDelimiter Delimiter

let b:current_syntax = 'xqscript'
