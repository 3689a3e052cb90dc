-- Neovim's own language client attached to xqscript lsp: the diagnostics of a damaged script
-- are check's, hover and completion answer through it, and a quick fix applies.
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

-- A quick fix through Neovim's own code-action request and workspace edit: the preferred text
-- put in, the warning goes.
local fix_file = vim.fn.tempname() .. '_NEData_1_fix.txt'
vim.fn.writefile({ '// encoding="UTF-8"', ':cfg-board:{neid=1, admstate=lockd};' }, fix_file)
vim.cmd('edit ' .. vim.fn.fnameescape(fix_file))
local fix_buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(fix_buf, id)
if not vim.wait(20000, function() return #vim.diagnostic.get(fix_buf) > 0 end, 50) then fail('no diagnostic to fix') end
local shown = {}
for _, d in ipairs(vim.diagnostic.get(fix_buf)) do table.insert(shown, d.user_data.lsp) end
local params = { textDocument = vim.lsp.util.make_text_document_params(fix_buf),
                 range = { start = { line = 1, character = 30 }, ['end'] = { line = 1, character = 30 } },
                 context = { diagnostics = shown } }
local actions = {}
for _, r in pairs(vim.lsp.buf_request_sync(fix_buf, 'textDocument/codeAction', params, 5000) or {}) do
  actions = r.result or {}
end
local preferred = vim.tbl_filter(function(a) return a.isPreferred end, actions)
if #preferred ~= 1 or not preferred[1].edit then
  fail('code actions: ' .. vim.inspect(actions))
else
  vim.lsp.util.apply_workspace_edit(preferred[1].edit, 'utf-16')
  local line = vim.api.nvim_buf_get_lines(fix_buf, 1, 2, false)[1]
  if line ~= ':cfg-board:{neid=1, admstate=lock};' then fail('after the fix: ' .. line) end
  if not vim.wait(20000, function() return #vim.diagnostic.get(fix_buf) == 0 end, 50) then
    fail('diagnostics after the fix: ' .. vim.inspect(vim.diagnostic.get(fix_buf)))
  end
end
vim.fn.delete(fix_file)

-- Ended the protocol's way (shutdown, exit) and awaited: the server removes its scratch
-- directory before it exits.
vim.lsp.stop_client(id)
if not vim.wait(10000, function() return vim.lsp.client_is_stopped(id) end, 20) then fail('the server did not exit') end
dofile('nvim_finish.lua')(failures, 'nvim client: diagnostics and hover as check says, a quick fix applied')
