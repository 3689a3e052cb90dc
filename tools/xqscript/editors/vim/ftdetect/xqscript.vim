" MML configuration scripts: by the names the library gives them, or by a header line. The
" file type is set over the one "*.txt" gets.
autocmd BufNewFile,BufRead *.mml setfiletype xqscript
autocmd BufNewFile,BufRead NEData_*.txt,NEPort_*.txt,NWCfg_*.txt,NEList*.txt set filetype=xqscript
autocmd BufNewFile,BufRead *.txt
      \ if &filetype !=# 'xqscript' && getline(1, 8)->join("\n") =~# '\v(^|\n)//\s*(SlotFlagVer\=|\{\{script_version\=|encoding\=")'
      \ | set filetype=xqscript | endif
