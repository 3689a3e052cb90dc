-- Neovim set up as the README shows, for the screenshot: the installed syntax, the language
-- server for script files; once the diagnostics are in, a hover over an enumerated value.
local site, tool, hover_line, hover_col = _G.xq.site, _G.xq.tool, _G.xq.line, _G.xq.col
vim.opt.runtimepath:prepend(site)
vim.cmd('filetype on')
vim.cmd('syntax on')
vim.opt.number = true
vim.opt.signcolumn = 'yes'
vim.opt.laststatus = 0
vim.opt.ruler = false
vim.opt.showmode = false
vim.opt.shortmess:append('F')
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'xqscript',
  callback = function(args)
    local id = vim.lsp.start_client({ name = 'xqscript', cmd = { tool, 'lsp' } })
    vim.lsp.buf_attach_client(args.buf, id)
  end,
})
vim.api.nvim_create_autocmd('DiagnosticChanged', {
  once = true,
  callback = function()
    vim.defer_fn(function()
      vim.api.nvim_win_set_cursor(0, { hover_line, hover_col })
      vim.lsp.buf.hover()
    end, 300)
  end,
})
-- On the way out, the server is ended the protocol's way (shutdown, exit) and awaited, so that
-- it has removed its scratch directory before the editor is gone.
vim.api.nvim_create_autocmd('VimLeavePre', {
  callback = function()
    vim.lsp.stop_client(vim.lsp.get_active_clients())
    vim.wait(10000, function() return #vim.lsp.get_active_clients() == 0 end, 20)
  end,
})
