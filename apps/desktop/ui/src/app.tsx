// app.tsx: the frame around every screen: title bar, navigation, the error display and the
// current screen. Screens join the table below as their commands arrive.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { FolderDialog } from './components/folder_dialog';
import { dismissError, watchErrors, type Shown } from './lib/errors';
import { AboutScreen } from './screens/services/about';
import { AiSettingsScreen } from './screens/ai/ai_settings';
import { AssistantsScreen, usePendingSuggestions } from './screens/assistants/assistants';
import { pendingLabel } from './lib/assistants/assistants';
import { BusinessScreen } from './screens/business/business';
import { BackupsScreen } from './screens/backups/backups';
import { Accounts } from './screens/books/accounts';
import { BillsScreen } from './screens/budgets/bills';
import { BudgetsScreen } from './screens/budgets/budgets';
import { BanksScreen } from './screens/banks/banks';
import { CalculatorsScreen } from './screens/planning/calculators';
import { CameraScreen } from './screens/library/camera';
import { CashFlowScreen } from './screens/books/cashflow';
import { DebtsScreen } from './screens/goals/debts';
import { DocumentsScreen } from './screens/library/documents';
import { EstateScreen } from './screens/goals/estate';
import { EstateDocumentsScreen } from './screens/goals/estate_documents';
import { Categories } from './screens/books/categories';
import { Close } from './screens/books/close';
import { ConnectionsScreen } from './screens/banks/connections';
import { ExportsScreen } from './screens/reports/exports';
import { FamilyTimelineScreen } from './screens/goals/family_timeline';
import { Home } from './screens/services/home';
import { AskScreen } from './screens/ask/ask';
import { GoalsScreen } from './screens/goals/goals';
import { HouseholdSyncScreen } from './screens/sync/household_sync';
import { ImportScreen } from './screens/import/import';
import { InvestmentsScreen } from './screens/goals/investments';
import { Merchants } from './screens/books/merchants';
import { MineYoursScreen } from './screens/household/mine_yours';
import { ModelsScreen } from './screens/ai/models';
import { NetWorthScreen } from './screens/reports/net_worth';
import { OverviewScreen } from './screens/reports/overview';
import { PlanResultsScreen } from './screens/planning/plan_results';
import { PlanCheckScreen } from './screens/planning/plan_check';
import { PlansScreen } from './screens/planning/plans';
import { WhatIfScreen } from './screens/ask/whatif';
import { ProgressScreen } from './screens/planning/progress';
import { RecapScreen } from './screens/reports/recap';
import { RetirementScreen } from './screens/planning/retirement';
import { ScanScreen } from './screens/library/scan';
import { StockOptionsScreen } from './screens/goals/stock_options';
import { SurvivorScreen } from './screens/goals/survivor';
import { ReturnsScreen } from './screens/goals/returns';
import { Rules } from './screens/books/rules';
import { UpdateBanner } from './screens/services/services';
import { StudentLoansScreen } from './screens/goals/student_loans';
import { TaxesScreen } from './screens/planning/taxes';
import { Transactions } from './screens/books/transactions';

type Screen = { path: string; title: string; view: ComponentType };

export const screens: Screen[] = [
  { path: 'home', title: 'Home', view: Home },
  { path: 'ask', title: 'Ask', view: AskScreen },
  { path: 'overview', title: 'Overview', view: OverviewScreen },
  { path: 'recap', title: 'Weekly recap', view: RecapScreen },
  { path: 'net-worth', title: 'Net worth', view: NetWorthScreen },
  { path: 'accounts', title: 'Accounts', view: Accounts },
  { path: 'transactions', title: 'Transactions', view: Transactions },
  { path: 'import', title: 'Import', view: ImportScreen },
  { path: 'documents', title: 'Documents', view: DocumentsScreen },
  { path: 'scan', title: 'Scan', view: ScanScreen },
  { path: 'camera', title: 'Camera', view: CameraScreen },
  { path: 'banks', title: 'Banks', view: BanksScreen },
  { path: 'categories', title: 'Categories', view: Categories },
  { path: 'merchants', title: 'Merchants', view: Merchants },
  { path: 'rules', title: 'Rules', view: Rules },
  { path: 'close', title: 'Close', view: Close },
  { path: 'budgets', title: 'Budgets', view: BudgetsScreen },
  { path: 'bills', title: 'Bills', view: BillsScreen },
  { path: 'cash-flow', title: 'Cash flow', view: CashFlowScreen },
  { path: 'business', title: 'Business', view: BusinessScreen },
  { path: 'exports', title: 'Exports', view: ExportsScreen },
  { path: 'taxes', title: 'Taxes', view: TaxesScreen },
  { path: 'retirement', title: 'Retirement', view: RetirementScreen },
  { path: 'plans', title: 'Plans', view: PlansScreen },
  { path: 'what-if', title: 'What if', view: WhatIfScreen },
  { path: 'plan', title: 'Plan results', view: PlanResultsScreen },
  { path: 'goals', title: 'Goals', view: GoalsScreen },
  { path: 'debts', title: 'Debts', view: DebtsScreen },
  { path: 'returns', title: 'Returns', view: ReturnsScreen },
  { path: 'investments', title: 'Investments', view: InvestmentsScreen },
  { path: 'student-loans', title: 'Student loans', view: StudentLoansScreen },
  { path: 'plan-check', title: 'Plan check', view: PlanCheckScreen },
  { path: 'progress', title: 'Progress', view: ProgressScreen },
  { path: 'calculators', title: 'Calculators', view: CalculatorsScreen },
  { path: 'stock-options', title: 'Stock options', view: StockOptionsScreen },
  { path: 'estate', title: 'Estate', view: EstateScreen },
  { path: 'estate-documents', title: 'Estate documents', view: EstateDocumentsScreen },
  { path: 'survivor', title: 'Survivor', view: SurvivorScreen },
  { path: 'family-timeline', title: 'Family timeline', view: FamilyTimelineScreen },
  { path: 'backups', title: 'Backups', view: BackupsScreen },
  { path: 'connections', title: 'Connections', view: ConnectionsScreen },
  { path: 'mine-yours-ours', title: 'Mine, yours, ours', view: MineYoursScreen },
  { path: 'ai', title: 'AI', view: AiSettingsScreen },
  { path: 'assistants', title: 'Assistants', view: AssistantsScreen },
  { path: 'models', title: 'Models', view: ModelsScreen },
  { path: 'household', title: 'Household', view: HouseholdSyncScreen },
  { path: 'about', title: 'About', view: AboutScreen },
];

// The screen named by the address ("#/home", "#/transactions?uncategorized=1"), else the first.
function screenOf(hash: string): Screen {
  const path = hash.startsWith('#/') ? hash.slice(2).split('?')[0] : '';
  return screens.find((screen) => screen.path === path) ?? screens[0];
}

function useScreen(): Screen {
  const [screen, setScreen] = useState(() => screenOf(location.hash));
  useEffect(() => {
    const follow = () => setScreen(screenOf(location.hash));
    addEventListener('hashchange', follow);
    return () => removeEventListener('hashchange', follow);
  }, []);
  return screen;
}

export function ErrorDisplay() {
  const [list, setList] = useState<Shown[]>([]);
  useEffect(() => watchErrors(setList), []);
  if (list.length === 0) return null;
  return (
    <div class="errors" role="alert">
      {list.map((entry) => (
        <div class="error" key={entry.id}>
          <p class="error-text">{entry.message}</p>
          <button type="button" onClick={() => dismissError(entry.id)} aria-label="Dismiss">
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

export function App() {
  const screen = useScreen();
  const View = screen.view;
  const pending = usePendingSuggestions();
  useEffect(() => {
    document.title = `${screen.title} · Marlow`;
  }, [screen]);
  return (
    <div class="frame">
      <header class="bar">
        <span class="brand">Marlow</span>
      </header>
      <nav class="nav" aria-label="Screens">
        {screens.map((entry) => (
          <a
            key={entry.path}
            href={`#/${entry.path}`}
            class={entry === screen ? 'nav-item current' : 'nav-item'}
            aria-current={entry === screen ? 'page' : undefined}
            data-count={entry.path === 'assistants' && pending > 0 ? pending : undefined}
            title={entry.path === 'assistants' && pending > 0 ? pendingLabel(pending) : undefined}
          >
            {entry.title}
          </a>
        ))}
      </nav>
      <main class="screen">
        <ErrorDisplay />
        <UpdateBanner />
        <h1>{screen.title}</h1>
        <View key={screen.path} />
      </main>
      <FolderDialog />
    </div>
  );
}
