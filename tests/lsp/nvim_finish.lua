-- How the Neovim test scripts end: the failures on standard error and exit status 1, or the
-- message and exit status 0.
return function(failures, message)
  if #failures > 0 then
    io.stderr:write(table.concat(failures, '\n') .. '\n')
    vim.cmd('cquit 1')
  end
  print(message)
  vim.cmd('qall!')
end
