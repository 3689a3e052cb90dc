-- Neovim's own language client attached to xqscript lsp: the diagnostics of a damaged script
-- are check's, and hover and completion answer through it.
-- Arguments: the tool, a script to open, the diagnostics check prints ("LINE:COL: error: ..."
-- one per line, in a file). Exits with 1 and the reasons on standard error on failure.
local tool, script, expected_file = _G.arg[1], _G.arg[2], _G.arg[3]
local failures = {}
local function fail(msg) table.insert(failures, msg) end

vim.cmd('edit ' .. vim.fn.fnameescape(script))
local id = vim.lsp.start_client({ name = 'xqscript', cmd = { tool, 'lsp' }, root_dir = vim.fn.fnamemodify(script, ':h') })
vim.lsp.buf_attach_client(0, id)
if not vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 50) then fail('no diagnostics') end

local got = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  local sev = d.severity == vim.diagnostic.severity.ERROR and 'error' or 'warning'
  table.insert(got, string.format('%d:%d: %s: %s', d.lnum + 1, d.col + 1, sev, d.message))
end
table.sort(got)
local want = {}
for line in io.lines(expected_file) do table.insert(want, (line:gsub('^.-:(%d+:%d+: )', '%1'))) end
table.sort(want)
if table.concat(got, '\n') ~= table.concat(want, '\n') then
  fail('diagnostics:\n' .. table.concat(got, '\n') .. '\nnot:\n' .. table.concat(want, '\n'))
end

local function request(method, line, character)
  local params = { textDocument = vim.lsp.util.make_text_document_params(), position = { line = line, character = character } }
  local replies = vim.lsp.buf_request_sync(0, method, params, 5000) or {}
  for _, r in pairs(replies) do return r.result end
end
local hover = request('textDocument/hover', 7, 3)
if not (hover and hover.contents.value:find('command code 0x10001', 1, true)) then fail('hover: ' .. vim.inspect(hover)) end
local items = request('textDocument/completion', 7, 13) or {}
local labels = {}
for _, item in ipairs(items) do table.insert(labels, item.label) end
if table.concat(labels, ' ') ~= 'alarmreport state' then fail('completion after "{": ' .. vim.inspect(labels)) end

-- Ended the protocol's way (shutdown, exit) and awaited: the server removes its scratch
-- directory before it exits.
vim.lsp.stop_client(id)
if not vim.wait(10000, function() return vim.lsp.client_is_stopped(id) end, 20) then fail('the server did not exit') end
dofile('nvim_finish.lua')(failures, 'nvim client: diagnostics and hover as check says')
